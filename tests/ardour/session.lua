-- SPDX-License-Identifier: AGPL-3.0-or-later
-- What the Ardour scripts here share, loaded by each with dofile: the session they build (48 kHz,
-- 120 BPM, one stereo track with a generator writing 1.0 into it and ToviDrell after it), Mix's
-- control as Ardour shows it, and the export of eight beats. From the environment: the output
-- folder (TOVIDRELL_ARDOUR_OUT) and the format (TOVIDRELL_ARDOUR_FORMAT, LV2 or VST3).

AudioEngine:set_backend ("None (Dummy)", "", "")
tovidrell_out = os.getenv ("TOVIDRELL_ARDOUR_OUT")
tovidrell_beats = 4 * 48000 -- eight beats at 120 BPM

-- A new session with the track and the plug-in; returns the plug-in.
function tovidrell_new_session ()
	assert (create_session (tovidrell_out .. "/session", "session", 48000), "no session")

	local track = Session:new_audio_track (2, 2, nil, 1, "Ones", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
	local ones = ARDOUR.LuaAPI.new_luaproc (Session, "Ones")
	assert (not ones:isnil (), "the generator script is missing")
	assert (track:add_processor_by_index (ones, 0, nil, true) == 0, "the generator did not go in")

	local plugin = os.getenv ("TOVIDRELL_ARDOUR_FORMAT") == "VST3"
	               and ARDOUR.LuaAPI.new_plugin (Session, "ToviDrell", ARDOUR.PluginType.VST3, "")
	               or ARDOUR.LuaAPI.new_plugin (Session, "urn:quillfen:tovidrell", ARDOUR.PluginType.LV2, "")
	assert (not plugin:isnil (), "Ardour did not find the plug-in")
	assert (track:add_processor_by_index (plugin, 1, nil, true) == 0, "the plug-in did not go in")
	return plugin
end

-- Mix among the plug-in's controls, by the name Ardour shows: its index, its descriptor and its
-- automation list. Ardour numbers a plug-in's parameters as the plug-in does, and refuses those
-- that are no input.
function tovidrell_mix_control (plugin)
	for index = 0, 15 do
		local ok, al, cl, pd = pcall (ARDOUR.LuaAPI.plugin_automation, plugin, index)
		if ok and not al:isnil () then
			print ("control " .. index .. ": " .. pd.label .. " (" .. pd.lower .. " to " .. pd.upper .. ")")
			if pd.label == "Mix" then return index, pd, cl end
		end
	end
	error ("Ardour offers no Mix control")
end

-- The eight beats, exported to NAME.wav in the output folder; the session closed.
function tovidrell_export (name)
	local export = Session:simple_export ()
	export:set_name (name)
	export:set_folder (tovidrell_out)
	export:set_range (0, tovidrell_beats)
	assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
	assert (export:run_export (), "the export failed")
	close_session ()
end
