-- SPDX-License-Identifier: AGPL-3.0-or-later
-- Run by ardour-lua (Ardour's headless session tool) twice, as a user saves a project and opens it
-- another day. With TOVIDRELL_ARDOUR_PHASE=save: the session of session.lua, with Mix set to 37.5
-- through Ardour's control of it, saved. With TOVIDRELL_ARDOUR_PHASE=reopen: that session opened,
-- Ardour's control of Mix printed, and eight beats exported. With TOVIDRELL_ARDOUR_WITHOUT_PORT=1,
-- the session opens as one saved before the LV2 plug-in's Mix was a port.
dofile (os.getenv ("TOVIDRELL_ARDOUR_SCRIPTS") .. "/session.lua")

if os.getenv ("TOVIDRELL_ARDOUR_PHASE") == "save" then
	local plugin = tovidrell_new_session ()

	-- 37.5 % of the control's range (Ardour shows the VST3 module's parameters normalised).
	local index, pd = tovidrell_mix_control (plugin)
	assert (ARDOUR.LuaAPI.set_plugin_insert_param (plugin:to_insert (), index, pd.lower + 0.375 * (pd.upper - pd.lower)), "Ardour did not set Mix")

	-- The engine's cycles run meanwhile, as in a session that plays on after a control is moved:
	-- the plug-in takes the new Mix, and saves it in its own state too.
	ARDOUR.LuaAPI.usleep (500000)
	Session:save_state ("", false, false, false, false, false)
	close_session ()
	return
end

-- A session saved before Mix was a port has no value for it: its lines are taken out, so that
-- Ardour gives the port its default and the plug-in's state alone holds Mix.
if os.getenv ("TOVIDRELL_ARDOUR_WITHOUT_PORT") == "1" then
	local path = tovidrell_out .. "/session/session.ardour"
	local file = assert (io.open (path, "r"))
	local kept = {}
	for line in file:lines () do
		if not string.find (line, 'symbol="mix"', 1, true) then table.insert (kept, line) end
	end
	file:close ()
	file = assert (io.open (path, "w"))
	file:write (table.concat (kept, "\n") .. "\n")
	file:close ()
end

assert (load_session (tovidrell_out .. "/session", "session"), "the session did not open")
local reopened = Session:route_by_name ("Ones"):nth_plugin (1)
assert (not reopened:isnil (), "the reopened session has no plug-in")
local index, pd = tovidrell_mix_control (reopened)
local value = ARDOUR.LuaAPI.get_plugin_insert_param (reopened:to_insert (), index, false)
print (string.format ("reopened Mix: %.6f of %.1f to %.1f", value, pd.lower, pd.upper))

tovidrell_export ("reopened")
