-- SPDX-License-Identifier: AGPL-3.0-or-later
-- Run by ardour-lua (Ardour's headless session tool): the session of session.lua, exported from 0
-- to 4 s. Ardour rolls its transport for the export and sends the plug-in a time position as it
-- does in any project.
dofile (os.getenv ("TOVIDRELL_ARDOUR_SCRIPTS") .. "/session.lua")

tovidrell_new_session ()
tovidrell_export ("ducked")
