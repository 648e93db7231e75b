## How a sync or a server connection went, shown under the server list.

storage_failed = Couldn’t open or update the planner database.
sync_invalid = A document could not be verified. Your local copy is safe.
sync_access = The server refused access. Check the username, app password, and collection permissions.
sync_network = The server is unavailable. Local changes are saved and sync will retry.
sync_quota = The server has run out of storage.
sync_server = The server must support WebDAV, strong ETags, and conditional writes.
sync_credentials = Enter a username and app password to connect this server.
syncing = Syncing…
synced = Up to date
server_problem = { $server } — { $reason }

## The reason the keychain gives when it asks to unlock a server's app password.

credential_reason = Read the app password for your planner server.
