# The planner's texts. Messages are grouped by the part of the window that shows them.

## Window, sidebar and smart lists
app_title = Ostrel
sidebar = Sidebar
workspace = Workspace
inbox = Inbox
today = My Day
planned = Scheduled
starred = Important
all = All open items
notes = Notes
completed = Completed
trash = Trash
lists = Lists
groups = Groups
tags = Tags
organize = Manage lists and groups
servers = Sync servers
tools = Tools

## Placeholders for blank titles
untitled_note = Untitled note
untitled_task = Untitled task
untitled_group = Untitled group
untitled_list = Untitled list
untitled_step = Untitled step

## Item list and quick capture
new_task = New task
new_note = New note
new_list = New list
new_group = New group
add = Add
quick_capture = Add a task…
search = Search this view
choose_item = Select a task or note
details = Details
empty_inbox = Your inbox is clear
empty_today = Nothing planned for today
empty_list = No items in this view
empty_search = No matching items
empty_detail = Choose an item to see its notes, dates, and steps.
empty_capture = Capture a task above or start a note.
empty_day_hint = Add a task here, or add an existing item to My Day.

## Item editor
task = Task
note = Note
title = Title
body = Notes
body_hint = Write a note…
done = Complete
reopen = Reopen
done_named = Complete { $title }
reopen_named = Reopen { $title }
row_important = important
row_completed = completed
step_title = Step title
step_title_named = Title of step { $title }
star = Mark as important
my_day = Include in My Day
schedule = Set a due date
due = Due date
due_on = Due { $date }
overdue = Overdue · { $date }
list = List
group = Group
no_group = Ungrouped
color = Color
color_named = Color of { $title }
iris = Iris
mint = Mint
rose = Rose
amber = Amber
blue = Blue
slate = Slate
move_trash = Move to Trash
restore = Restore
move_trash_named = Move to Trash: { $title }
restore_named = Restore { $title }
add_tag = Add tag
tag_hint = Tag name
remove_tag = Remove #{ $tag }
steps = Steps
add_step = Add step
step_hint = Next step…
remove_step = Remove step
remove_step_named = Remove step { $title }

## Storage
edit_failed = Couldn’t save this edit. Check its length and the storage available on this device.
storage_failed = Couldn’t open or update the planner database.
storage_newer = This planner database was saved by a newer version of Ostrel. It was left exactly as it is: open it with that version, or update Ostrel.
storage_missing_table = Part of the planner database is missing, so it wasn’t opened and nothing in it was changed. Restore the database file from a backup, then choose Retry.
storage_in_use = Ostrel is already open with this planner in another window. Close that window, then choose Retry.
storage_damaged = The planner database { $file } is damaged, so it wasn’t opened and nothing in it was changed. Restore the file from a backup, then choose Retry.
storage_damaged_open = The planner database { $file } turned out to be damaged: some items may be missing, and nothing more is saved to it. Quit Ostrel and restore the file from a backup.
storage_not_writable = Ostrel can’t write to { $file } ({ $reason }), so the planner database wasn’t opened. Allow writing there, then choose Retry.
browser_storage_unavailable = This device’s storage isn’t available, so your planner can’t be saved.
edit_too_large = Couldn’t save this edit: the item would be too large to read back. Shorten its notes, or keep one of its versions.
undo_changed_since = Nothing was undone: that change was replaced since, by an edit from another device.
redo_changed_since = Nothing was redone: that value was replaced since, by an edit from another device.
title_too_long = A title holds at most { $limit } bytes of text (fewer characters where letters take several bytes, as accented and non-Latin ones do), so the rest wasn’t added.
tag_too_long = A tag holds at most { $limit } bytes of text (fewer characters where letters take several bytes, as accented and non-Latin ones do), so it wasn’t added.
tag_character = A tag can’t hold a comma or a control character, so it wasn’t added.
unreadable_items =
    { $count ->
        [one] One stored item couldn’t be read. It is kept unchanged in the planner database.
       *[other] { $count } stored items couldn’t be read. They are kept unchanged in the planner database.
    }
notes_too_long = Notes hold at most { $limit } bytes of text (fewer characters where letters take several bytes, as accented and non-Latin ones do), so these notes aren’t saved. Shorten them, or discard them to keep the saved notes.
notes_too_large = These notes aren’t saved: the item would be too large to read back. Shorten them, keep one of the item’s versions, or discard them to keep the saved notes.
notes_not_saved = These notes aren’t saved yet: the planner couldn’t write them. It tries again every few seconds and as it closes; check the storage available on this device, or discard them to keep the saved notes.
discard_notes = Discard Unsaved Notes
unsaved_notes =
    { $count ->
        [one] The notes of one item aren’t saved. Open it to see why. Notes still unsaved when the planner closes are lost.
       *[other] The notes of { $count } items aren’t saved. Open them to see why. Notes still unsaved when the planner closes are lost.
    }
preferences_not_saved = Couldn’t save your settings. Your choices apply until the planner closes.

## Sort order
sort = Sort by
sort_focus = Importance
sort_title = Title
sort_due = Due date

## Organise page
organize_intro = Group related lists together. Items from a removed list are available in Inbox.
list_name = List name
group_name = Group name
list_name_named = Name of list { $title }
group_name_named = Name of group { $title }
group_named = Group of { $title }

## Sync servers
connect_server = Connect a WebDAV server
server_intro = Enter the HTTPS address of a writable WebDAV collection. Each connected server receives your planner, including notes and items in Trash.
server_url = Collection URL
username = Username
password = App password
connect = Connect and sync
disconnect = Disconnect
disconnected = Disconnected. Your planner is still on this device.
checking = Checking server permissions…
syncing = Syncing…
synced = Up to date
sync_now = Sync now
no_servers = No server is connected. Your planner is kept on this device only.
server_problem = { $server } — { $reason }
sync_invalid = A document could not be verified. Your local copy is safe.
sync_access = The server refused access. Check the username, app password, and collection permissions.
sync_network = The server is unavailable. Local changes are saved and sync will retry.
sync_quota = The server has run out of storage.
sync_server = The server must support WebDAV, strong ETags, and conditional writes.
sync_credentials = Enter a username and app password to connect this server.
sync_pending = Some documents changed on the server a moment ago. They will sync on the next pass.
sync_certificate = The server’s certificate could not be verified, so nothing was synced. Local changes are saved. Check the server’s certificate.
connect_certificate = The server’s certificate could not be verified, so nothing was connected. Check the address and the server’s certificate.
connect_unreachable = The server could not be reached, so nothing was connected. Check the address and try again.
url_hint = Enter a valid HTTPS WebDAV collection URL.
credential_reason = Read the app password for your planner server.
alternate_versions = Versions from other devices
use_version = Keep this version

## Menus and the storage error view
menu_file = File
menu_edit = Edit
find = Find
retry = Retry
permission_biometrics = Confirm it’s you to use the app passwords saved for your planner.
item_count =
    { $count ->
        [one] One item
       *[other] { $count } items
    }
