"""A stand-in XEmbed system tray for tests: owns _NET_SYSTEM_TRAY_S0 on the display, docks every
icon that asks (reparented into a small mapped window of its own) and prints one JSON line per
dock request: {"icon": <window id>}. Prints "ready" once it owns the selection."""
import json

from Xlib import X, Xatom, display, protocol

REQUEST_DOCK = 0
XEMBED_EMBEDDED_NOTIFY = 0


def main():
    d = display.Display()
    screen = d.screen()
    atom = d.intern_atom
    tray_selection = atom("_NET_SYSTEM_TRAY_S0")
    opcode = atom("_NET_SYSTEM_TRAY_OPCODE")
    xembed = atom("_XEMBED")

    tray = screen.root.create_window(0, 0, 200, 40, 0, screen.root_depth, X.InputOutput,
                                     event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
    tray.change_property(atom("_NET_SYSTEM_TRAY_ORIENTATION"), Xatom.CARDINAL, 32, [0])
    tray.map()
    tray.set_selection_owner(tray_selection, X.CurrentTime)
    manager = protocol.event.ClientMessage(window=screen.root, client_type=atom("MANAGER"),
                                           data=(32, [X.CurrentTime, tray_selection, tray.id, 0, 0]))
    screen.root.send_event(manager, event_mask=X.StructureNotifyMask)
    d.sync()
    print("ready", flush=True)

    x = 0
    while True:
        event = d.next_event()
        if event.type != X.ClientMessage or event.client_type != opcode:
            continue
        _, message, icon_id = event.data[1][:3]
        if message != REQUEST_DOCK:
            continue
        icon = d.create_resource_object("window", icon_id)
        icon.reparent(tray, x, 0)
        icon.configure(width=32, height=32)
        icon.map()
        notify = protocol.event.ClientMessage(window=icon, client_type=xembed,
                                              data=(32, [X.CurrentTime, XEMBED_EMBEDDED_NOTIFY, 0, tray.id, 0]))
        icon.send_event(notify, event_mask=X.NoEventMask)
        d.sync()
        x += 32
        print(json.dumps({"icon": icon_id}), flush=True)


if __name__ == "__main__":
    main()
