-- SPDX-License-Identifier: AGPL-3.0-or-later
-- Run by ardour-lua (Ardour's headless session tool): the session of export-session.lua, with an
-- automation lane on ToviDrell's Mix that ramps it from 0 to 100 over the eight beats exported
-- (4 s at 120 BPM), played back as a user's lane is. From the environment: the output folder
-- (TOVIDRELL_ARDOUR_OUT) and the format (TOVIDRELL_ARDOUR_FORMAT, LV2 or VST3).

AudioEngine:set_backend ("None (Dummy)", "", "")
local out = os.getenv ("TOVIDRELL_ARDOUR_OUT")
assert (create_session (out .. "/session", "session", 48000), "no session")

local track = Session:new_audio_track (2, 2, nil, 1, "Ones", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
local ones = ARDOUR.LuaAPI.new_luaproc (Session, "Ones")
assert (not ones:isnil (), "the generator script is missing")
assert (track:add_processor_by_index (ones, 0, nil, true) == 0, "the generator did not go in")

local plugin = nil
if os.getenv ("TOVIDRELL_ARDOUR_FORMAT") == "VST3" then
	plugin = ARDOUR.LuaAPI.new_plugin (Session, "ToviDrell", ARDOUR.PluginType.VST3, "")
else
	plugin = ARDOUR.LuaAPI.new_plugin (Session, "urn:quillfen:tovidrell", ARDOUR.PluginType.LV2, "")
end
assert (not plugin:isnil (), "Ardour did not find the plug-in")
assert (track:add_processor_by_index (plugin, 1, nil, true) == 0, "the plug-in did not go in")

-- Mix among the plug-in's controls, by the name Ardour shows.
local lane = nil
for index = 0, 15 do
	-- Ardour numbers a plug-in's parameters as the plug-in does, and refuses those no input.
	local ok, al, cl, pd = pcall (ARDOUR.LuaAPI.plugin_automation, plugin, index)
	if ok and not al:isnil () then
		print ("control " .. index .. ": " .. pd.label .. " (" .. pd.lower .. " to " .. pd.upper .. ")")
		if pd.label == "Mix" then lane = { al = al, cl = cl, pd = pd, index = index } end
	end
end
assert (lane ~= nil, "Ardour offers no Mix control to automate")

local samples = 4 * 48000
-- From the bottom of Mix's range to the top: 0 to 100 in the LV2 plug-in, 0 to 1 in the VST3 module,
-- whose parameters Ardour shows normalised.
lane.cl:add (Temporal.timepos_t (0), lane.pd.lower, false, true)
lane.cl:add (Temporal.timepos_t (samples), lane.pd.upper, false, true)
local control = nil
-- The lane of that control, by its name.
for id = 0, 15 do
	local c = plugin:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, id), false)
	if not c:isnil () and c:name () == "Mix" then control = c end
end
assert (control ~= nil, "no automation control for Mix")
control:set_automation_state (ARDOUR.AutoState.Play)

local export = Session:simple_export ()
export:set_name ("ramped")
export:set_folder (out)
export:set_range (0, samples)
assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert (export:run_export (), "the export failed")
close_session ()
