#!/usr/bin/env python3
"""Walks one program's accessible tree over AT-SPI, as a screen reader does,
and reports what would stop its user.

Usage: accessible_tree.py --pid PID --window TITLE [--row TEXT ...]
                          [--message TEXT ...] [--app-name NAME] [--timeout SECONDS]

Waits (up to the timeout) until the program's window with that title is in
the tree, then prints one JSON object: the application's name, the window's
controls and, for each finding, what it is and where. A finding is a
control the user can focus or act on that has no name or only a toolkit
class for one, a secure field whose text can be read, an application name
other than the one asked for, an expected row title that no list row's
name holds, or an expected message (an empty list's) that is not read as
status text or that a list row holds, so the list reads as one item. Exits 0 when there is no finding, 1 when there is, 2 when the
window never came.
"""

import argparse
import json
import re
import sys
import time

import pyatspi

# A toolkit class standing in for a name: "GtkToggleButton", "AdwActionRow".
CLASS_NAME = re.compile(r"^(Gtk|Adw|Gdk)[A-Z]\w*$")
# Rows of lists, trees and list boxes.
ROW_ROLES = {pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_ROW, pyatspi.ROLE_TREE_ITEM}
# Kinds of element that only group others, even when the toolkit makes them
# focusable to pass focus on.
GROUPING_ROLES = {
    pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG, pyatspi.ROLE_PANEL,
    pyatspi.ROLE_FILLER, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_VIEWPORT, pyatspi.ROLE_GROUPING,
    pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_SEPARATOR, pyatspi.ROLE_PAGE_TAB_LIST,
}
# Kinds of element that show something; GTK gives some of them actions
# (a label's links and copy), so they count as controls only when they take focus.
SHOWING_ROLES = {pyatspi.ROLE_LABEL, pyatspi.ROLE_HEADING, pyatspi.ROLE_STATIC, pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON}
SECRET_ROLES = {pyatspi.ROLE_PASSWORD_TEXT}
# Where a message that tells how things stand is read.
STATUS_ROLES = {pyatspi.ROLE_STATUS_BAR, pyatspi.ROLE_NOTIFICATION}
ISOLATES = ("\u2066", "\u2067", "\u2068", "\u2069")


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application leaving while it is asked
            continue
    return None


def window(app, title):
    for index in range(app.childCount):
        frame = app.getChildAtIndex(index)
        if frame is not None and frame.name == title:
            return frame
    return None


def await_window(pid, title, deadline):
    while time.monotonic() < deadline:
        app = application(pid)
        frame = window(app, title) if app else None
        if frame is not None and frame.childCount > 0:
            return app, frame
        time.sleep(0.1)
    return None, None


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:
        return "?"


def is_control(node, states):
    # GTK marks what is mapped "visible"; what is not is left out of the tree.
    if not states.contains(pyatspi.STATE_VISIBLE):
        return False
    if node.getRole() in GROUPING_ROLES:
        return False
    if node.getRole() in ROW_ROLES:
        return True
    # Text that cannot be edited is read for what it says.
    if node.getRole() == pyatspi.ROLE_TEXT and not states.contains(pyatspi.STATE_EDITABLE):
        return False
    if states.contains(pyatspi.STATE_FOCUSABLE):
        return True
    if node.getRole() in SHOWING_ROLES:
        return False
    try:
        return node.queryAction().nActions > 0
    except NotImplementedError:
        return False


def readable_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount) or ""


def texts_within(node):
    """The names and texts of the node and everything below it."""
    texts = []
    walk(node, lambda each, states: texts.extend(text for text in (each.name, readable_text(each)) if text))
    return texts


def path_of(node):
    steps = []
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        steps.append(f"{role_name(node)} '{node.name}'")
        node = node.parent
    return " < ".join(steps)


def walk(node, visit):
    states = node.getState()
    visit(node, states)
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, visit)


def survey(frame, secrets):
    """The window's controls, their findings, the names of its rows, and
    the texts read inside its rows and inside its status elements."""
    controls, findings, rows = [], [], []
    row_texts, status_texts = [], []

    def visit(node, states):
        name = node.name or ""
        role = node.getRole()
        if role in SECRET_ROLES or role == pyatspi.ROLE_TEXT or role == pyatspi.ROLE_ENTRY:
            text = readable_text(node)
            if any(secret in text for secret in secrets if secret):
                findings.append({"kind": "readable secret", "role": role_name(node), "where": path_of(node)})
        if role in ROW_ROLES and states.contains(pyatspi.STATE_VISIBLE):
            rows.append(name)
            row_texts.extend(texts_within(node))
        if role in STATUS_ROLES and states.contains(pyatspi.STATE_VISIBLE):
            status_texts.extend(texts_within(node))
        if any(mark in name for mark in ISOLATES):
            findings.append({"kind": "isolation marks in name", "name": name, "where": path_of(node)})
        if not is_control(node, states):
            return
        controls.append({"role": role_name(node), "name": name})
        if not name.strip():
            findings.append({"kind": "unnamed", "role": role_name(node), "where": path_of(node)})
        elif CLASS_NAME.match(name.strip()):
            findings.append({"kind": "named by class", "name": name, "role": role_name(node), "where": path_of(node)})

    walk(frame, visit)
    return controls, findings, rows, row_texts, status_texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--row", action="append", default=[], help="a title some list row's name holds")
    parser.add_argument("--message", action="append", default=[],
                        help="an empty list's message, read as status text and in no row")
    parser.add_argument("--secret", action="append", default=[], help="text no element may expose")
    parser.add_argument("--absent", action="append", default=[],
                        help="a name no element may carry: a part the window does not show")
    parser.add_argument("--app-name", help="the name the application must present")
    parser.add_argument("--timeout", type=float, default=120)
    arguments = parser.parse_args()

    deadline = time.monotonic() + arguments.timeout
    app, frame = await_window(arguments.pid, arguments.window, deadline)
    if frame is None:
        app = application(arguments.pid)
        titles = [app.getChildAtIndex(i).name for i in range(app.childCount)] if app else []
        print(json.dumps({"error": f"no window '{arguments.window}'", "windows": titles}))
        return 2

    controls, findings, rows, row_texts, status_texts = survey(frame, arguments.secret)
    for title in arguments.row:
        if not any(title in row for row in rows):
            findings.append({"kind": "row without its title", "title": title, "rows": rows})
    for message in arguments.message:
        if any(message in text for text in row_texts):
            findings.append({"kind": "message as a list row", "message": message, "rows": rows})
        if not any(message in text for text in status_texts):
            findings.append({"kind": "message not read as status", "message": message})
    if arguments.absent:
        names = []
        walk(frame, lambda node, states: names.append(node.name or ""))
        for absent in arguments.absent:
            exposed = [name for name in names if absent in name]
            if exposed:
                findings.append({"kind": "hidden part exposed", "name": absent, "names": exposed})
    if arguments.app_name is not None and app.name != arguments.app_name:
        findings.append({"kind": "application name", "name": app.name})
    unnamed = sum(1 for finding in findings if finding["kind"] in ("unnamed", "named by class"))
    print(f"{arguments.window}: {len(controls)} controls, {unnamed} unnamed", file=sys.stderr)
    print(json.dumps({"application": app.name, "window": arguments.window, "controls": controls,
                      "findings": findings}, ensure_ascii=False, indent=1))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
