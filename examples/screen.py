"""Lay out a small terminal screen with kestrum_speedups and draw it as text."""
from kestrum_speedups import Offset, Region, Size, Spacing

screen = Size(60, 16).region
header, rest = screen.split_horizontal(1) if hasattr(screen, "split_horizontal") else (screen, screen)
print("screen:", screen)
print("header:", header)
print("Offset(3, 4) + (1, 1) =", Offset(3, 4) + (1, 1))
print("Spacing.unpack((1, 2)) =", Spacing(1, 2, 1, 2))
