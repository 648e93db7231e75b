#!/usr/bin/env python3
"""Walks one program's accessible tree over AT-SPI, as a screen reader does,
and reports what would stop its user.

Usage: accessible_tree.py --pid PID --window TITLE [--row TEXT ...]
                          [--message TEXT ...] [--app-name NAME] [--timeout SECONDS]
                          [--open NAME [--selected NAME] [--focused TEXT]
                           [--press KEY --announced TEXT ...]]

Waits (up to the timeout) until the program's window with that title is in
the tree, then prints one JSON object: the application's name, the window's
controls and, for each finding, what it is and where. A finding is a
control the user can focus or act on that has no name, an element shown
(a list, a pane, a menu bar, an image, a text view, a status text) that
has only a toolkit or framework class for a name, a button or drop-down
whose name and description hold none of the texts it shows (its label,
a drop-down's chosen option: a voice control's user says what is shown),
with --distinct two controls of one kind in the window with the same name
and description (a reader's list of controls cannot tell them apart), a
name, description or text that holds isolation marks, a secure field whose text can be read, an
application name other than the one asked for, an expected row title that
no list row's name holds, or an expected message (an empty list's) that is
not read as status text or that a list row holds, so the list reads as one
item. With --secure-field, the field of that name must be in the tree as
a password field, and be the element with the keyboard focus (the program
gives it the focus first, so a reader announces it as one); the walker
types each --secret into it as a screen reader's user could and listens to
what the field announces meanwhile, none of which may hold a secret, and
the field's text must then be masks only. With --open, the control whose name begins with NAME is first acted
on as a screen reader does (it opens a calendar or a drop-down's list),
and what it opened is walked with the rest; --selected and --focused then
ask that an element of that name is selected, and that the element with
the keyboard focus has a name that holds the text; --press then presses a
key there as the user would, and what the program announces meanwhile
(focus, name and description changes) must hold each --announced text.
Exits 0 when there is no finding, 1 when there is, 2 when the window never
came.
"""

import argparse
import json
import re
import sys
import time

import pyatspi

# A toolkit or framework class standing in for a name: "GtkToggleButton",
# "AdwActionRow", "KuvCell".
CLASS_NAME = re.compile(r"^(Gtk|Adw|Gdk|Kuv)[A-Z]\w*$")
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
# Kinds of element a reader names as it passes them, focusable or not.
NAMED_ROLES = {
    pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_MENU_BAR,
    pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON, pyatspi.ROLE_STATUS_BAR, pyatspi.ROLE_NOTIFICATION,
}
SECRET_ROLES = {pyatspi.ROLE_PASSWORD_TEXT}
# What a secure field shows for each character typed into it.
MASK = "\u25cf"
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


def application_name(pid, deadline):
    """The application's name; the bus may answer an empty one for a moment
    while the application updates its entry."""
    while True:
        app = application(pid)
        name = app.name if app is not None else ""
        if name or time.monotonic() >= deadline:
            return name
        time.sleep(0.2)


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


# Buttons whose label may show a value of their own: a drop-down's shows
# the chosen option.
VALUE_ROLES = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PUSH_BUTTON}


def shown_texts(node):
    """The texts the labels inside the node show."""
    texts = []

    def visit(each, states):
        if each is not node and each.getRole() == pyatspi.ROLE_LABEL and states.contains(pyatspi.STATE_VISIBLE):
            texts.extend(text for text in (each.name, readable_text(each)) if text.strip())

    walk(node, visit)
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


def description_of(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def survey(frame, secrets, distinct):
    """The window's controls, their findings, the names of its rows, and
    the texts read inside its rows and inside its status elements."""
    controls, findings, rows = [], [], []
    row_texts, status_texts = [], []

    def visit(node, states):
        name = node.name or ""
        role = node.getRole()
        if states.contains(pyatspi.STATE_VISIBLE):
            for kind, said in (("description", description_of(node)), ("text", readable_text(node))):
                if any(mark in said for mark in ISOLATES):
                    findings.append({"kind": f"isolation marks in {kind}", kind: said, "where": path_of(node)})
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
            # A reader names what the keyboard enters (a list, a pane) and the
            # lists, menu bars, images and status text it passes as well.
            named_by_reader = states.contains(pyatspi.STATE_FOCUSABLE) or role in NAMED_ROLES
            if states.contains(pyatspi.STATE_VISIBLE) and named_by_reader and CLASS_NAME.match(name.strip()):
                findings.append({"kind": "named by class", "name": name, "role": role_name(node), "where": path_of(node)})
            return
        controls.append({"role": role_name(node), "name": name, "description": description_of(node)})
        if not name.strip():
            findings.append({"kind": "unnamed", "role": role_name(node), "where": path_of(node)})
        elif CLASS_NAME.match(name.strip()):
            findings.append({"kind": "named by class", "name": name, "role": role_name(node), "where": path_of(node)})
        elif role in VALUE_ROLES:
            # What the control shows and a reader does not say: a drop-down
            # named "Sort by" that shows "Title" reads as if it held nothing,
            # and a button named apart from its label is not found by it.
            # (GTK keeps a drop-down's empty choice, "(None)", in the tree
            # beside the one shown: one text told is enough.)
            told = name + " " + description_of(node)
            shown = shown_texts(node)
            if shown and not any(text in told for text in shown):
                findings.append({"kind": "shown value not told", "name": name, "shows": shown, "where": path_of(node)})

    walk(frame, visit)
    # A reader lists the controls of one kind together: two of one kind, one
    # name and one description (read after the name) cannot be told apart.
    named = {}
    for control in controls:
        if distinct and control["name"].strip():
            key = (control["role"], control["name"], control["description"])
            named[key] = named.get(key, 0) + 1
    for (role, name, description), count in named.items():
        if count > 1:
            findings.append({"kind": "repeated name", "name": name, "description": description, "role": role,
                             "count": count})
    return controls, findings, rows, row_texts, status_texts


def shown_count(frame):
    count = []
    walk(frame, lambda node, states: count.append(1) if states.contains(pyatspi.STATE_VISIBLE) else None)
    return len(count)


BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON}


def control_named(frame, prefix):
    """The button whose name begins with the prefix, where a reader presses
    to open something (a drop-down's or a date picker's), else the first
    such element that can be acted on."""
    found = []

    def visit(node, states):
        if not (node.name or "").startswith(prefix) or not states.contains(pyatspi.STATE_VISIBLE):
            return
        try:
            if node.queryAction().nActions > 0:
                found.append(node)
        except NotImplementedError:
            pass

    walk(frame, visit)
    buttons = [node for node in found if node.getRole() in BUTTON_ROLES]
    return (buttons or found or [None])[0]


def open_control(frame, prefix, deadline):
    """Acts on the control as a screen reader does and waits until what it
    opened is shown; the finding when it cannot."""
    control = control_named(frame, prefix)
    if control is None:
        return {"kind": "nothing to open", "name": prefix}
    before = shown_count(frame)
    control.queryAction().doAction(0)
    while time.monotonic() < deadline:
        if shown_count(frame) > before:
            time.sleep(0.3)  # the rest of the opened part comes in the same frame or the next
            return None
        time.sleep(0.1)
    return {"kind": "did not open", "name": control.name}


def focused_element(frame):
    found = []
    walk(frame, lambda node, states: found.append(node) if states.contains(pyatspi.STATE_FOCUSED) else None)
    return found[-1] if found else None


def field_named(frame, name):
    """The element of that name that takes the focus (not its title beside it)."""
    found = []
    walk(frame, lambda node, states: found.append(node) if node.name == name and states.contains(
        pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_FOCUSABLE) else None)
    return found[0] if found else None


def check_secure_field(frame, name, secrets):
    """Types the secrets into the field while listening to what it announces;
    the findings."""
    field = field_named(frame, name)
    if field is None:
        return [{"kind": "secure field missing", "name": name}]
    findings = []
    if field.getRole() not in SECRET_ROLES:
        findings.append({"kind": "secure field not a password field", "name": name, "role": role_name(field)})
    focus = focused_element(frame)
    if focus is None or focus.name != name or focus.getRole() not in SECRET_ROLES:
        findings.append({"kind": "focused secure field not announced as one", "name": name,
                         "focused": path_of(focus) if focus is not None else None})
    announced = []

    def heard(event):
        announced.append(str(event.any_data))

    def type_secrets():
        try:
            editable = field.queryEditableText()
            for secret in secrets:
                editable.insertText(0, secret, len(secret))
        except NotImplementedError:
            findings.append({"kind": "secure field cannot be typed into", "name": name})
        return False

    from gi.repository import GLib
    pyatspi.Registry.registerEventListener(heard, "object:text-changed")
    GLib.idle_add(type_secrets)
    GLib.timeout_add(1500, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, "object:text-changed")
    if not announced:
        findings.append({"kind": "secure field announced nothing as it was typed into", "name": name})
    for said in announced:
        if any(secret in said or (len(secret) > 1 and secret[:2] in said) for secret in secrets if secret):
            findings.append({"kind": "secret announced", "name": name, "announced": said})
    shown = readable_text(field)
    if not shown or shown.strip(MASK):
        findings.append({"kind": "secure field text not masks only", "name": name, "text": shown})
    return findings


# The keys a reader's user moves with, by name, as X key symbols.
KEY_SYMBOLS = {"Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54}
# What a reader hears when the keyboard moves: the focus moving to an
# element, or the focused element's name, description or chosen child changing.
MOVE_EVENTS = ("object:state-changed:focused", "object:property-change:accessible-name",
               "object:property-change:accessible-description", "object:active-descendant-changed",
               "object:announcement")


def check_key_announces(key, expected):
    """Presses the key as the user would while listening to what the
    program announces; the findings when nothing announced holds each text."""
    heard = []

    def listen(event):
        try:
            said = [str(event.any_data or "")]
            if event.source is not None:
                said.extend((event.source.name or "", description_of(event.source)))
            heard.append(" ".join(said))
        except Exception:  # an element leaving while it is asked
            pass

    def press():
        pyatspi.Registry.generateKeyboardEvent(KEY_SYMBOLS[key], None, pyatspi.KEY_SYM)
        return False

    from gi.repository import GLib
    for event in MOVE_EVENTS:
        pyatspi.Registry.registerEventListener(listen, event)
    GLib.timeout_add(300, press)
    GLib.timeout_add(2500, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    for event in MOVE_EVENTS:
        pyatspi.Registry.deregisterEventListener(listen, event)
    return [{"kind": "key move not announced", "key": key, "text": text, "heard": heard}
            for text in expected if not any(text in said for said in heard)]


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
    parser.add_argument("--distinct", action="store_true",
                        help="no two controls of one kind in the window may share a name")
    parser.add_argument("--secure-field", help="the name of a password field to type the secrets into")
    parser.add_argument("--open", help="the beginning of the name of a control to open before the walk")
    parser.add_argument("--selected", action="append", default=[], help="a name some selected element has")
    parser.add_argument("--focused", action="append", default=[], help="text the focused element's name holds")
    parser.add_argument("--press", choices=sorted(KEY_SYMBOLS),
                        help="a key to press in what --open opened, as its user moves with the keyboard")
    parser.add_argument("--announced", action="append", default=[],
                        help="text that what the key press announces must hold")
    parser.add_argument("--timeout", type=float, default=120)
    arguments = parser.parse_args()

    deadline = time.monotonic() + arguments.timeout
    app, frame = await_window(arguments.pid, arguments.window, deadline)
    if frame is None:
        app = application(arguments.pid)
        titles = [app.getChildAtIndex(i).name for i in range(app.childCount)] if app else []
        print(json.dumps({"error": f"no window '{arguments.window}'", "windows": titles}))
        return 2

    opened = open_control(frame, arguments.open, deadline) if arguments.open else None
    secure_findings = check_secure_field(frame, arguments.secure_field, arguments.secret) if arguments.secure_field else []
    controls, findings, rows, row_texts, status_texts = survey(frame, arguments.secret, arguments.distinct)
    findings.extend(secure_findings)
    if opened is not None:
        findings.append(opened)
    for name in arguments.selected:
        selected = []
        walk(frame, lambda node, states: selected.append(node.name) if states.contains(pyatspi.STATE_SELECTED) else None)
        if name not in selected:
            findings.append({"kind": "not selected", "name": name, "selected": selected})
    if arguments.focused:
        focus = focused_element(frame)
        focus_name = focus.name if focus is not None else None
        for text in arguments.focused:
            if focus_name is None or text not in focus_name:
                findings.append({"kind": "focus not told", "text": text, "focused": focus_name,
                                 "where": path_of(focus) if focus is not None else None})
    if opened is None and arguments.press:
        findings.extend(check_key_announces(arguments.press, arguments.announced))
    if opened is None and arguments.open:
        control_named(frame, arguments.open).queryAction().doAction(0)  # closes what it opened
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
    if arguments.app_name is not None and application_name(arguments.pid, deadline) != arguments.app_name:
        findings.append({"kind": "application name", "name": application_name(arguments.pid, deadline)})
    unnamed = sum(1 for finding in findings if finding["kind"] in ("unnamed", "named by class"))
    print(f"{arguments.window}: {len(controls)} controls, {unnamed} unnamed", file=sys.stderr)
    print(json.dumps({"application": application_name(arguments.pid, deadline), "window": arguments.window, "controls": controls,
                      "findings": findings}, ensure_ascii=False, indent=1))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
