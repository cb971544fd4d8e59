-- SPDX-License-Identifier: AGPL-3.0-or-later
-- Run by ardour-lua (Ardour's headless session tool): a new session at 48 kHz and
-- 120 BPM with one stereo track, a generator writing 1.0 into it and ToviDrell
-- after it, exported from 0 to 4 s. Ardour rolls its transport for the export and
-- sends the plug-in a time position as it does in any project.
-- The output file comes from the environment: TOVIDRELL_ARDOUR_OUT (a folder).

AudioEngine:set_backend ("None (Dummy)", "", "")
local out = os.getenv ("TOVIDRELL_ARDOUR_OUT")
assert (create_session (out .. "/session", "session", 48000), "no session")

local track = Session:new_audio_track (2, 2, nil, 1, "Ones", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
local ones = ARDOUR.LuaAPI.new_luaproc (Session, "Ones")
assert (not ones:isnil (), "the generator script is missing")
assert (track:add_processor_by_index (ones, 0, nil, true) == 0, "the generator did not go in")

local plugin = ARDOUR.LuaAPI.new_plugin (Session, "urn:quillfen:tovidrell", ARDOUR.PluginType.LV2, "")
assert (not plugin:isnil (), "Ardour did not find urn:quillfen:tovidrell")
assert (track:add_processor_by_index (plugin, 1, nil, true) == 0, "the plug-in did not go in")

local export = Session:simple_export ()
export:set_name ("ducked")
export:set_folder (out)
export:set_range (0, 4 * 48000)
assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert (export:run_export (), "the export failed")
close_session ()
