#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader reads of a running program, over AT-SPI (python3-pyatspi).

  atspi_reader.py dump PID
      Every accessible of the program's window, one a line, depth first, as tab-separated
      fields: the screen it belongs to (the name of the window's child that holds it; empty for
      the window's children themselves), its role, its name, its value (the text of its text
      interface, or the number of its value interface, blanks trimmed) and its states (a comma
      list). The items of a drop-down list's own list are left out.

  atspi_reader.py watch PID NAME READY
      Prints each event a reader is sent about the accessible named NAME (a text changed, its
      name or description changed) as "TYPE<tab>TEXT", as it comes; creates the file READY once
      it listens. Runs until it is killed.
"""
import sys
import time

import pyatspi

sys.stdout.reconfigure(encoding="utf-8")


def flat(text):
    return " ".join(str(text).split("\t")).replace("\n", " ").strip()


def value_of(acc):
    try:
        return flat(acc.queryText().getText(0, -1))
    except NotImplementedError:
        pass
    try:
        number = acc.queryValue().currentValue
        return str(int(number)) if number == int(number) else str(number)
    except NotImplementedError:
        return ""


def states_of(acc):
    return ",".join(sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()))


def application(pid):
    deadline = time.time() + 30
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        time.sleep(0.2)
    sys.exit("no application of process %d on the accessibility bus" % pid)


def dump(pid):
    app = application(pid)

    def walk(acc, screen, depth):
        role = acc.getRoleName()
        print("\t".join([screen, role, flat(acc.name), value_of(acc), states_of(acc)]))
        if role == "combo box":
            return
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                walk(child, acc.name if depth == 1 else screen, depth + 1)

    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        for j in range(window.childCount):
            walk(window.getChildAtIndex(j), "", 1)


def watch(pid, name, ready):
    def told(event):
        try:
            if event.source.name != name or event.source.get_process_id() != pid:
                return
        except Exception:
            return
        print("%s\t%s" % (event.type, flat(event.any_data)), flush=True)

    pyatspi.Registry.registerEventListener(
        told,
        "object:text-changed:insert",
        "object:property-change:accessible-name",
        "object:property-change:accessible-description",
    )
    open(ready, "w").close()
    pyatspi.Registry.start()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(int(sys.argv[2]))
    elif len(sys.argv) == 5 and sys.argv[1] == "watch":
        watch(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
