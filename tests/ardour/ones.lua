-- SPDX-License-Identifier: AGPL-3.0-or-later
ardour {
	["type"]    = "dsp",
	name        = "Ones",
	category    = "Utility",
	license     = "MIT",
	author      = "test",
	description = [[Writes 1.0 to every output sample]]
}

function dsp_ioconfig ()
	return { [1] = { audio_in = 2, audio_out = 2}, }
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		local a = outs[c]:array ()
		for s = 1, n_samples do
			a[s] = 1.0
		end
	end
end
