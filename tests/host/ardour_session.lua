-- One step of the Ardour host test, run by ardour7-lua on the dummy backend:
--   ardour7-lua ardour_session.lua STEP SESSION_DIR FORMAT PLUGIN_URI
-- STEP is "record" (a new session with a stereo track and two seconds of recorded noise),
-- "insert" (the plug-in on the track, every parameter set from VORN_SETTINGS), "preset" (the plug-in
-- on the track, the factory preset VORN_PRESET chosen from Ardour's list, then VORN_SETTINGS) or "reopen"
-- (the values the controls show, then the unit powered on for the export).
-- VORN_SETTINGS holds one "id<TAB>name<TAB>value" line a parameter: VST3 values are normalised,
-- LV2 values real. VORN_TRACK_CHANNELS (1 or 2, default 2) and VORN_STRICT_IO (0 or 1, default 1) shape the
-- track. Lines starting with "SHOWN", "KIND", "LATENCY", "REGION_START" or "ERROR" are read by the test.

local step, dir, format, uri = arg[1], arg[2], arg[3], arg[4]
local name = "vorn"

local function fail(message)
	print("ERROR " .. message)
	os.exit(1)
end

local function settings()
	local rows = {}
	for line in (os.getenv("VORN_SETTINGS") or ""):gmatch("[^\n]+") do
		local id, title, value = line:match("^([^\t]+)\t([^\t]+)\t([^\t]+)$")
		if id then
			rows[#rows + 1] = { id = id, title = title, value = tonumber(value) }
		end
	end
	return rows
end

-- The host's control of each parameter, by parameter ID: VST3 parameters by their title,
-- LV2 ones as the patch properties "property-<plugin URI>:<id>".
local function controls(proc)
	local found = {}
	local automatable = proc:to_automatable()
	for param in automatable:all_automatable_params():iter() do
		local control = automatable:automation_control(param, false)
		if not control:isnil() then
			found[control:name()] = { control = control, index = param:id() }
		end
	end
	local byId = {}
	for _, row in ipairs(settings()) do
		local key = format == "LV2" and ("property-" .. uri .. ":" .. row.id) or row.title
		if found[key] == nil then
			local names = {}
			for n in pairs(found) do
				names[#names + 1] = n
			end
			fail("no control " .. key .. " among: " .. table.concat(names, ", "))
		end
		byId[row.id] = found[key]
	end
	return byId
end

local function valueOf(proc, entry)
	if format == "VST3" then
		return ARDOUR.LuaAPI.get_processor_param(proc, entry.index, true)
	end
	return entry.control:get_value()
end

local function setValue(proc, entry, value)
	if format == "VST3" then
		return ARDOUR.LuaAPI.set_processor_param(proc, entry.index, value)
	end
	entry.control:set_value(value, PBD.GroupControlDisposition.NoGroup)
	return true
end

local function showValues(proc, when)
	local byId = controls(proc)
	for _, row in ipairs(settings()) do
		print(string.format("SHOWN %s %s %.9g", when, row.id, valueOf(proc, byId[row.id])))
	end
end

local function startEngine()
	ARDOUR.config():set_hide_dummy_backend(false)
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	if backend:isnil() then
		fail("no dummy backend")
	end
	backend:set_device_name("Pink Noise")
	backend:set_sample_rate(48000)
end

local function theTrack()
	local track = Session:route_by_name("Track")
	if track:isnil() then
		fail("the session has no track")
	end
	return track
end

local function thePlugin()
	local proc = theTrack():nth_plugin(0)
	if proc:isnil() then
		fail("the track has no plug-in")
	end
	return proc
end

-- Values and property messages reach the plug-in in its next cycles.
local function waitForCycles(count)
	for _ = 1, count do
		if not ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) then
			ARDOUR.LuaAPI.usleep(50000)
		end
	end
end

local function saveAndClose()
	Session:save_state("", false, false, false, false, false)
	close_session()
end

startEngine()

if step == "record" then
	if create_session(dir, name, 48000) == nil then
		fail("cannot create a session in " .. dir)
	end
	local channels = tonumber(os.getenv("VORN_TRACK_CHANNELS") or "2")
	-- Outputs as many as the master bus has, as Ardour's new-track dialog makes them.
	local tracks = Session:new_audio_track(channels, 2, nil, 1, "Track",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front()
	-- A track made here starts with strict I/O off; Ardour's new-track dialog turns it on by default.
	if os.getenv("VORN_STRICT_IO") ~= "0" then
		track:set_strict_io(true)
	end
	if channels == 1 then
		-- Hard left, the mono track's signal reaches the export's first channel unscaled.
		track:pan_azimuth_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	end
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(2000000)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(300000)
	Session:disable_record(false, false)
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	local regions = track:playlist():region_list()
	if regions:size() ~= 1 then
		fail("nothing was recorded")
	end
	-- Transport start de-clicks the first few hundred samples a track reads, and with a latent
	-- plug-in that window moves into the audio. Silence ahead of the region keeps it out.
	local region = nil
	for r in regions:iter() do
		region = r
	end
	local lead = 24000
	region:set_position(Temporal.timepos_t(lead))
	-- No fades on the region, so that it plays the recorded file exactly as it is.
	local audioRegion = region:to_audioregion()
	audioRegion:set_fade_in_active(false)
	audioRegion:set_fade_out_active(false)
	print(string.format("REGION_START %d", lead))
	Session:locations():session_range_location():set(Temporal.timepos_t(0),
		Temporal.timepos_t(lead + region:length():samples()))
	saveAndClose()
elseif step == "insert" then
	if load_session(dir, name) == nil then
		fail("cannot load the session in " .. dir)
	end
	local type = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local proc = ARDOUR.LuaAPI.new_plugin(Session, "Vorn Passive Tube EQ", type, "")
	if proc:isnil() then
		fail("Ardour does not find the " .. format .. " plug-in")
	end
	if not theTrack():add_processor_by_index(proc, 0, nil, true) then
		fail("the plug-in does not go on the track")
	end
	waitForCycles(20)
	showValues(proc, "inserted")
	for id, entry in pairs(controls(proc)) do
		local desc = entry.control:desc()
		print(string.format("KIND %s %s", id, desc.toggled and "toggle" or desc.integer_step and "integer" or "number"))
	end
	local byId = controls(proc)
	for _, row in ipairs(settings()) do
		if not setValue(proc, byId[row.id], row.value) then
			fail("cannot set " .. row.id)
		end
	end
	waitForCycles(20)
	saveAndClose()
elseif step == "preset" then
	-- The workflow of a user who picks a factory preset from Ardour's own list, then edits it.
	if load_session(dir, name) == nil then
		fail("cannot load the session in " .. dir)
	end
	local type = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local proc = ARDOUR.LuaAPI.new_plugin(Session, "Vorn Passive Tube EQ", type, "")
	if proc:isnil() or not theTrack():add_processor_by_index(proc, 0, nil, true) then
		fail("the plug-in does not go on the track")
	end
	waitForCycles(20)
	local plugin = proc:to_insert():plugin(0)
	local preset = plugin:preset_by_label(os.getenv("VORN_PRESET") or "")
	if preset == nil or not plugin:load_preset(preset) then
		fail("Ardour cannot load the preset " .. tostring(os.getenv("VORN_PRESET")))
	end
	waitForCycles(20)
	local byId = controls(proc)
	for _, row in ipairs(settings()) do
		if not setValue(proc, byId[row.id], row.value) then
			fail("cannot set " .. row.id)
		end
	end
	waitForCycles(20)
	showValues(proc, "edited")
	saveAndClose()
elseif step == "reopen" then
	if load_session(dir, name) == nil then
		fail("cannot load the session in " .. dir)
	end
	local proc = thePlugin()
	waitForCycles(20)
	showValues(proc, "reopened")
	print(string.format("LATENCY %d", proc:signal_latency()))
	local power = controls(proc)["power"]
	setValue(proc, power, 1)
	waitForCycles(20)
	saveAndClose()
else
	fail("unknown step " .. tostring(step))
end
