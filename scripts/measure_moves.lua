-- One step of scripts/measure-moves.sh, run by ardour7-lua on the dummy backend at a chosen block size:
--   ardour7-lua measure_moves.lua STEP SESSION_DIR FORMAT PLUGIN_URI BLOCK_SIZE OUT
-- STEP is "record" (a new session with a mono track and a take of silence, whose file the script then
-- fills with the test tone), "automate" (the plug-in on the track, VORN_SETTINGS applied, VORN_MOVE as
-- an automation list in Play mode, the session exported to the WAV file OUT) or "bypass" (the same
-- plug-in and settings, exported while measure_moves_switch.lua switches Ardour's bypass of the
-- plug-in at the times VORN_BYPASS gives).
-- VORN_SETTINGS and VORN_MOVE hold "id<TAB>title<TAB>value<TAB>start<TAB>end" lines (real values and
-- the parameter's range); VORN_MOVE adds "<TAB>to<TAB>at seconds<TAB>over seconds". VORN_BYPASS is
-- "HOW OFF_SECONDS ON_SECONDS", HOW being "enable" (the processor's bypass button), "activate" or
-- "set" (VORN_MOVE's control set to its "to" value at OFF and back at ON, as a user would).
-- Lines starting with "REGION_START", "LATENCY", "BLOCK" or "ERROR" are read by the script.

local step, dir, format, uri, blockSize, out = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5]), arg[6]
local name = "moves"
local rate = 48000
local lead = 24000

local function fail(message)
	print("ERROR " .. message)
	os.exit(1)
end

local function rows(variable)
	local found = {}
	for line in (os.getenv(variable) or ""):gmatch("[^\n]+") do
		local fields = {}
		for field in line:gmatch("[^\t]+") do
			fields[#fields + 1] = field
		end
		found[#found + 1] = { id = fields[1], title = fields[2], value = tonumber(fields[3]),
			low = tonumber(fields[4]), high = tonumber(fields[5]), to = tonumber(fields[6]),
			at = tonumber(fields[7]), over = tonumber(fields[8]) }
	end
	return found
end

-- What the host's control takes: VST3 controls normalised, LV2 ones (patch properties) real.
local function controlValue(row, real)
	if format == "VST3" then
		return (real - row.low) / (row.high - row.low)
	end
	return real
end

-- The host's control of a parameter, and its place among the automatable ones.
local function controlOf(proc, row)
	local automatable = proc:to_automatable()
	local key = format == "LV2" and ("property-" .. uri .. ":" .. row.id) or row.title
	local index = 0
	for param in automatable:all_automatable_params():iter() do
		local control = automatable:automation_control(param, false)
		if not control:isnil() and control:name() == key then
			return control, index
		end
		index = index + 1
	end
	fail("no control " .. key)
end

local function startEngine()
	ARDOUR.config():set_hide_dummy_backend(false)
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	if backend:isnil() then
		fail("no dummy backend")
	end
	backend:set_device_name("Silence")
	backend:set_sample_rate(rate)
	backend:set_buffer_size(blockSize)
end

local function waitForCycles(count)
	for _ = 1, count do
		if not ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) then
			ARDOUR.LuaAPI.usleep(50000)
		end
	end
end

-- The take; now and then the dummy backend's roll leaves an empty region beside it.
local function longestRegion(track)
	local longest = nil
	for r in track:playlist():region_list():iter() do
		if longest == nil or r:length():samples() > longest:length():samples() then
			longest = r
		end
	end
	if longest == nil or longest:length():samples() < 3 * rate then
		fail("nothing was recorded")
	end
	return longest
end

local function theTrack()
	local track = Session:route_by_name("Track")
	if track:isnil() then
		fail("the session has no track")
	end
	return track
end

-- The plug-in on the track with every setting of VORN_SETTINGS.
local function insertPlugin()
	if load_session(dir, name) == nil then
		fail("cannot load the session in " .. dir)
	end
	print(string.format("BLOCK %d", Session:get_block_size()))
	local region = longestRegion(theTrack():to_track())
	Session:locations():session_range_location():set(Temporal.timepos_t(0),
		Temporal.timepos_t(region:position():samples() + region:length():samples()))
	local type = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local proc = ARDOUR.LuaAPI.new_plugin(Session, "Vorn Passive Tube EQ", type, "")
	if proc:isnil() or not theTrack():add_processor_by_index(proc, 0, nil, true) then
		fail("the " .. format .. " plug-in does not go on the track")
	end
	waitForCycles(10)
	for _, row in ipairs(rows("VORN_SETTINGS")) do
		controlOf(proc, row):set_value(controlValue(row, row.value), PBD.GroupControlDisposition.NoGroup)
	end
	waitForCycles(20)
	print(string.format("LATENCY %d", proc:signal_latency()))
	return proc
end

-- The session range, to OUT/export.wav as 32-bit float (the preset the shell script writes).
local function exportSession()
	local range = Session:locations():session_range_location()
	local export = Session:simple_export()
	if not export:set_preset(os.getenv("VORN_EXPORT_PRESET") or "") then
		fail("no export preset " .. tostring(os.getenv("VORN_EXPORT_PRESET")))
	end
	export:set_folder(out)
	export:set_range(range:start():samples(), range:_end():samples())
	if not export:run_export() then
		fail("the export failed")
	end
	close_session()
end

startEngine()

if step == "record" then
	if create_session(dir, name, rate) == nil then
		fail("cannot create a session in " .. dir)
	end
	local track = Session:new_audio_track(1, 2, nil, 1, "Track",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
	track:set_strict_io(true)
	-- Hard left: the track's signal reaches the export's first channel unscaled.
	track:pan_azimuth_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(tonumber(os.getenv("VORN_TAKE_SECONDS") or "3.6") * 1000000)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(300000)
	Session:disable_record(false, false)
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	local region = longestRegion(track)
	-- Silence ahead of the region keeps the transport's start de-click out of the audio.
	region:set_position(Temporal.timepos_t(lead))
	local audioRegion = region:to_audioregion()
	audioRegion:set_fade_in_active(false)
	audioRegion:set_fade_out_active(false)
	print(string.format("REGION_START %d", lead))
	Session:locations():session_range_location():set(Temporal.timepos_t(0),
		Temporal.timepos_t(lead + region:length():samples()))
	Session:save_state("", false, false, false, false, false)
	close_session()
elseif step == "automate" then
	local proc = insertPlugin()
	for _, row in ipairs(rows("VORN_MOVE")) do
		local control = controlOf(proc, row)
		local list = control:alist()
		local from, to = controlValue(row, row.value), controlValue(row, row.to)
		local at = math.floor(row.at * rate + 0.5)
		local over = math.floor(row.over * rate + 0.5)
		list:add(Temporal.timepos_t(0), from, false, false)
		if over > 0 then
			list:add(Temporal.timepos_t(at), from, false, false)
			list:add(Temporal.timepos_t(at + over), to, false, false)
		else
			-- A switch: the new value from the given sample on.
			list:add(Temporal.timepos_t(at - 1), from, false, false)
			list:add(Temporal.timepos_t(at), to, false, false)
		end
		control:set_automation_state(ARDOUR.AutoState.Play)
	end
	waitForCycles(10)
	exportSession()
elseif step == "bypass" then
	local proc = insertPlugin()
	local how, offAt, onAt = (os.getenv("VORN_BYPASS") or ""):match("^(%a+) ([%d.]+) ([%d.]+)$")
	if how == nil then
		fail("VORN_BYPASS is not \"HOW OFF ON\"")
	end
	local mode, index, value, back = 0, 0, 0, 0
	if how == "activate" then
		mode = 1
	elseif how == "set" then
		-- VORN_MOVE's control goes to its "to" value at OFF and back to its value at ON.
		local row = rows("VORN_MOVE")[1]
		mode = 2
		_, index = controlOf(proc, row)
		value, back = controlValue(row, row.to), controlValue(row, row.value)
	end
	-- measure_moves_switch.lua, after the plug-in, switches it from within the export's cycles.
	local switch = ARDOUR.LuaAPI.new_luaproc(Session, "Vorn Measure Switch")
	if switch:isnil() or not theTrack():add_processor_by_index(switch, 1, nil, true) then
		fail("the switching script does not go on the track")
	end
	ARDOUR.LuaAPI.set_processor_param(switch, 0, tonumber(offAt))
	ARDOUR.LuaAPI.set_processor_param(switch, 1, tonumber(onAt))
	for port, number in ipairs({ mode, index, value, back }) do
		ARDOUR.LuaAPI.set_processor_param(switch, port + 1, number)
	end
	waitForCycles(10)
	exportSession()
else
	fail("unknown step " .. tostring(step))
end
