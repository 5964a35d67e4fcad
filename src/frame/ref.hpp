// Owning handle for a strong reference, so that every exit path releases what it took.
#pragma once
#include <Python.h>

#include <utility>

namespace ks {

class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject* owned) noexcept : obj_(owned) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        Py_XSETREF(obj_, std::exchange(other.obj_, nullptr));
        return *this;
    }
    ~Ref() { Py_XDECREF(obj_); }

    static Ref borrow(PyObject* obj) noexcept { return Ref(Py_XNewRef(obj)); }

    PyObject* get() const noexcept { return obj_; }
    PyObject* release() noexcept { return std::exchange(obj_, nullptr); }
    explicit operator bool() const noexcept { return obj_ != nullptr; }

private:
    PyObject* obj_ = nullptr;
};

}  // namespace ks
