## Connecting and disconnecting servers.

checking = Checking server permissions…
disconnected = Disconnected. Your planner is still on this device.
url_hint = Enter a valid HTTPS WebDAV collection URL.
