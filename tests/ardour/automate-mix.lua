-- SPDX-License-Identifier: AGPL-3.0-or-later
-- Run by ardour-lua (Ardour's headless session tool): the session of session.lua, with an
-- automation lane on ToviDrell's Mix that ramps it from 0 to 100 over the eight beats exported,
-- played back as a user's lane is.
dofile (os.getenv ("TOVIDRELL_ARDOUR_SCRIPTS") .. "/session.lua")

local plugin = tovidrell_new_session ()
local index, pd, lane = tovidrell_mix_control (plugin)

-- From the bottom of Mix's range to the top: 0 to 100 in the LV2 plug-in, 0 to 1 in the VST3
-- module, whose parameters Ardour shows normalised.
lane:add (Temporal.timepos_t (0), pd.lower, false, true)
lane:add (Temporal.timepos_t (tovidrell_beats), pd.upper, false, true)

-- The lane plays: its control, by name, set to read it.
local control = nil
for id = 0, 15 do
	local c = plugin:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, id), false)
	if not c:isnil () and c:name () == "Mix" then control = c end
end
assert (control ~= nil, "no automation control for Mix")
control:set_automation_state (ARDOUR.AutoState.Play)

tovidrell_export ("ramped")
