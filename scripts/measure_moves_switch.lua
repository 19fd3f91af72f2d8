ardour {
	["type"]    = "dsp",
	name        = "Vorn Measure Switch",
	category    = "Utility",
	license     = "MIT",
	author      = "Vorn",
	description = [[scripts/measure-moves.sh: at two given times while the session plays or exports, switches Ardour's bypass of the track's first plug-in off and on, or sets one of its controls to one value and back, in the cycle that holds each time.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Off at", min = 0, max = 100, default = 100, unit = "s" },
		{ ["type"] = "input", name = "On at", min = 0, max = 100, default = 100, unit = "s" },
		-- 0: the processor's bypass button (Ardour hands it to the plug-in's own bypass where there is
		-- one), 1: the processor deactivated, 2: the control set to "Value", then back to "Back".
		{ ["type"] = "input", name = "Mode", min = 0, max = 2, default = 0, integer = true },
		-- The control's place among the plug-in's automatable parameters, counted from 0.
		{ ["type"] = "input", name = "Control", min = 0, max = 1000, default = 0, integer = true },
		{ ["type"] = "input", name = "Value", min = -1000, max = 1000, default = 0 },
		{ ["type"] = "input", name = "Back", min = -1000, max = 1000, default = 0 },
	}
end

local rate = 48000
local state = "on"

function dsp_init (r)
	rate = r
end

function dsp_configure (ins, outs)
	n_out = outs
end

local function switch (on)
	local track = Session:route_by_name ("Track")
	local proc = track:nth_plugin (0)
	local ctrl = CtrlPorts:array ()
	if ctrl[3] == 2 then
		local automatable = proc:to_automatable ()
		local index = 0
		for param in automatable:all_automatable_params ():iter () do
			if index == ctrl[4] then
				-- PBD.GroupControlDisposition is not bound for DSP scripts: 1 is its NoGroup.
				automatable:automation_control (param, false):set_value (on and ctrl[6] or ctrl[5], 1)
			end
			index = index + 1
		end
	elseif ctrl[3] == 1 then
		if on then proc:activate () else proc:deactivate () end
	else
		proc:to_insert ():enable (on)
	end
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	if not Session:transport_rolling () then
		return
	end
	local ctrl = CtrlPorts:array ()
	local now = Session:transport_sample ()
	if state == "on" and now >= ctrl[1] * rate then
		switch (false)
		state = "off"
	elseif state == "off" and now >= ctrl[2] * rate then
		switch (true)
		state = "done"
	end
end
