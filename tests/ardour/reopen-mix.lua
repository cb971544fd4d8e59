-- SPDX-License-Identifier: AGPL-3.0-or-later
-- Run by ardour-lua (Ardour's headless session tool) twice, as a user saves a project and opens it
-- another day. With TOVIDRELL_ARDOUR_PHASE=save: a session with ToviDrell whose Mix is set to 37.5
-- through Ardour's control of it, saved. With TOVIDRELL_ARDOUR_PHASE=reopen: that session opened,
-- Ardour's control of Mix printed, and eight beats exported. From the environment besides: the
-- output folder (TOVIDRELL_ARDOUR_OUT), the format (TOVIDRELL_ARDOUR_FORMAT, LV2 or VST3), and
-- TOVIDRELL_ARDOUR_WITHOUT_PORT=1 to open the session as one saved before the LV2 plug-in's Mix
-- was a port.

AudioEngine:set_backend ("None (Dummy)", "", "")
local out = os.getenv ("TOVIDRELL_ARDOUR_OUT")

-- Mix's control, by the name Ardour shows.
local function mixControl (p)
	for index = 0, 15 do
		local ok, al, cl, pd = pcall (ARDOUR.LuaAPI.plugin_automation, p, index)
		if ok and not al:isnil () and pd.label == "Mix" then return index, pd end
	end
	error ("Ardour offers no Mix control")
end

if os.getenv ("TOVIDRELL_ARDOUR_PHASE") == "save" then
	assert (create_session (out .. "/session", "session", 48000), "no session")

	local track = Session:new_audio_track (2, 2, nil, 1, "Ones", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
	local ones = ARDOUR.LuaAPI.new_luaproc (Session, "Ones")
	assert (not ones:isnil (), "the generator script is missing")
	assert (track:add_processor_by_index (ones, 0, nil, true) == 0, "the generator did not go in")

	local plugin = os.getenv ("TOVIDRELL_ARDOUR_FORMAT") == "VST3"
	               and ARDOUR.LuaAPI.new_plugin (Session, "ToviDrell", ARDOUR.PluginType.VST3, "")
	               or ARDOUR.LuaAPI.new_plugin (Session, "urn:quillfen:tovidrell", ARDOUR.PluginType.LV2, "")
	assert (not plugin:isnil (), "Ardour did not find the plug-in")
	assert (track:add_processor_by_index (plugin, 1, nil, true) == 0, "the plug-in did not go in")

	-- 37.5 % of the control's range (Ardour shows the VST3 module's parameters normalised).
	local index, pd = mixControl (plugin)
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
	local path = out .. "/session/session.ardour"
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

assert (load_session (out .. "/session", "session"), "the session did not open")
local reopened = Session:route_by_name ("Ones"):nth_plugin (1)
assert (not reopened:isnil (), "the reopened session has no plug-in")
local index, pd = mixControl (reopened)
local value = ARDOUR.LuaAPI.get_plugin_insert_param (reopened:to_insert (), index, false)
print (string.format ("reopened Mix: %.6f of %.1f to %.1f", value, pd.lower, pd.upper))

local export = Session:simple_export ()
export:set_name ("reopened")
export:set_folder (out)
export:set_range (0, 4 * 48000)
assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert (export:run_export (), "the export failed")
close_session ()
