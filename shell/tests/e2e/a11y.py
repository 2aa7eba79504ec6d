#!/usr/bin/python3
"""Reads the application's accessibility tree, for what WebDriver cannot see.
Usage: a11y.py menu NAME_PART
         prints the name of every menu item shown at this moment (the
         window's pop-up menus), one per line;
       a11y.py has-text NAME_PART TEXT
         exits 0 when a shown element of the page holds TEXT, else 1.
NAME_PART: a part of the application's accessible name."""
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)  # get_text_iface

ITEMS = {Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM}
PAGE = {Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME, Atspi.Role.EMBEDDED}


def walk(node, depth, visit, into_page):
    """Calls visit(node) on every node under node; the page's own tree only when into_page."""
    if node is None or depth > 60:
        return
    try:
        if node.get_role() in PAGE and not into_page:
            return
        visit(node)
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return  # a part that went away while it was read (an ended page process)
    for child in children:
        walk(child, depth + 1, visit, into_page)


def applications(name_part):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and name_part.lower() in (app.get_name() or "").lower():
            yield app


def menu(name_part):
    def visit(node):
        if node.get_role() in ITEMS and node.get_state_set().contains(Atspi.StateType.SHOWING):
            print(node.get_name())

    for app in applications(name_part):
        walk(app, 0, visit, False)
    return 0


def has_text(name_part, text):
    found = []

    def visit(node):
        iface = node.get_text_iface()
        if iface is not None and text in (Atspi.Text.get_text(iface, 0, -1) or ""):
            found.append(node)

    for app in applications(name_part):
        walk(app, 0, visit, True)
    return 0 if found else 1


if __name__ == "__main__":
    if sys.argv[1:2] == ["menu"] and len(sys.argv) == 3:
        sys.exit(menu(sys.argv[2]))
    if sys.argv[1:2] == ["has-text"] and len(sys.argv) == 4:
        sys.exit(has_text(sys.argv[2], sys.argv[3]))
    sys.exit(__doc__)
