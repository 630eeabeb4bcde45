#!/usr/bin/python3
"""Reads the program's accessibility tree as a screen reader does (AT-SPI),
and checks it. Prints each problem on a line of its own; the exit status is
the number of problems (0: none).

  screen_reader_view.py check-names     no focusable control is unnamed, the
                                        named controls are all there, the
                                        search box is labelled by "Find:"
  screen_reader_view.py body-text       prints the card body's text
  screen_reader_view.py showing NAME    exit 0 when an object of the name shows
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

EXPECTED_NAMES = ["Find", "Look In", "Font", "Font Colour", "Font Size", "Card Body",
                  "Card List", "Application Menu", "Stay On Top", "Clear Search",
                  "Search Count", "Ribbon", "Search Bar", "Status Bar"]


def program():
    for _ in range(100):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() in ("Torvane Notavo", "notavo"):
                return app
        time.sleep(0.1)
    sys.exit("the program is not on the accessibility bus")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def states(node):
    return node.get_state_set()


def describe(node):
    return "%s '%s'" % (node.get_role_name(), node.get_name())


def check_names(app):
    problems = []
    names = set()
    for node in walk(app):
        name = node.get_name()
        names.add(name)
        state = states(node)
        if state.contains(Atspi.StateType.FOCUSABLE) and state.contains(Atspi.StateType.SHOWING) \
                and not name:
            problems.append("unnamed focusable %s" % describe(node))
        if node.get_role() == Atspi.Role.TABLE_ROW_HEADER and not name:
            problems.append("unnamed row header")
    for name in EXPECTED_NAMES:
        if name not in names:
            problems.append("no object named '%s'" % name)
    for node in walk(app):
        if node.get_name() == "Find" and node.get_role() == Atspi.Role.TEXT:
            labels = [target.get_name()
                      for relation in node.get_relation_set()
                      if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY
                      for target in (relation.get_target(i) for i in range(relation.get_n_targets()))]
            if "Find:" not in labels:
                problems.append("the search box is not labelled by 'Find:' (%s)" % labels)
        if node.get_name() == "Card List" and "card" not in (node.get_description() or ""):
            problems.append("the card list does not say how many cards it holds")
    return problems


def find(app, name):
    return next((node for node in walk(app) if node.get_name() == name), None)


def main():
    app = program()
    command = sys.argv[1]
    if command == "check-names":
        problems = check_names(app)
        for problem in problems:
            print(problem)
        return len(problems)
    if command == "body-text":
        body = find(app, "Card Body")
        print(Atspi.Text.get_text(body, 0, Atspi.Text.get_character_count(body)))
        return 0
    if command == "showing":
        node = find(app, sys.argv[2])
        return 0 if node is not None and states(node).contains(Atspi.StateType.SHOWING) else 1
    sys.exit("unknown command " + command)


if __name__ == "__main__":
    sys.exit(main())
