"""tests/catalogue.py against the module, both ways: every public member of each class is in
it, in registration order, and everything in it exists with the kind and the signature it
gives."""

import pytest

import catalogue
import kestrum_speedups as ks

DESCRIPTOR = {"method": "method_descriptor", "class_method": "classmethod_descriptor",
              "property": "getset_descriptor", "slot": "wrapper_descriptor",
              "constructor": "builtin_function_or_method"}


@pytest.mark.parametrize("cls", catalogue.CLASS_NAMES)
def test_the_catalogue_lists_exactly_the_members_of_each_class_in_order(cls):
    in_module = catalogue.names_in_module(getattr(ks, cls))
    listed = [m.name for m in catalogue.members(cls)]
    assert [n for n in in_module if n not in listed] == [], "members missing from the catalogue"
    assert [n for n in listed if n not in in_module] == [], "catalogued members not in the module"
    assert in_module == listed, "registration order"


@pytest.mark.parametrize("member", list(catalogue.members()), ids=str)
def test_each_member_has_the_catalogued_kind_and_signature(member):
    cls = getattr(ks, member.cls)
    found = vars(cls)[member.name]
    assert type(found).__name__ == DESCRIPTOR[member.kind]
    if member.kind == "constructor":
        assert cls.__text_signature__ == member.text_signature
    elif member.kind in ("method", "class_method"):
        assert found.__text_signature__ == member.text_signature
        assert found.__doc__ is None
    elif member.kind == "property":
        assert found.__doc__ == ""


def test_the_fields_lead_the_properties():
    for cls, fields in catalogue.FIELDS.items():
        assert catalogue.properties(cls)[:len(fields)] == fields
