-- A user's new project: one MIDI track holding the plug-in, its outputs connected to the master
-- bus, saved and closed. No export.
-- usage: ardour7-lua make-session.lua <session folder> <plug-in name>
local folder, pluginName = arg[1], arg[2]
-- Each line the check reads is written as it is printed: a host that dies later still shows how
-- far it came.
io.stdout:setvbuf ("line")
local connectSeconds = 60

-- Waits for the condition, checking it every 10 ms; false when it never held.
local function waitFor (condition, seconds)
	for _ = 1, seconds * 100 do
		if condition () then return true end
		ARDOUR.LuaAPI.usleep (10000)
	end
	return condition ()
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy audio backend")
local session = create_session (folder, "quarn", 48000)
assert (session, "could not create the session")

local info = ARDOUR.LuaAPI.new_plugin_info (pluginName, ARDOUR.PluginType.VST3)
assert (not info:isnil (), "the VST3 plug-in was not found: " .. pluginName)

local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                       true, info, nil, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "could not add the MIDI track")
-- The track is made even when its instrument fails to load.
local plugin = tracks:front ():nth_plugin (0)
assert (not plugin:isnil () and plugin:display_name () == pluginName, "the track holds no " .. pluginName)
print ("track added")

-- The host connects a new track's outputs to the master bus on a thread of its own, a moment
-- later: a session saved before then plays into nothing, and every render of it is silent.
local outputs, master = tracks:front ():output (), session:master_out ():input ()
local function reachesMaster ()
	for port = 0, outputs:n_ports ():n_audio () - 1 do
		if not outputs:audio (port):connected_to (master:audio (port):name ()) then return false end
	end
	return outputs:n_ports ():n_audio () > 0
end
assert (waitFor (reachesMaster, connectSeconds), "the host never connected the track to the master bus")
print ("track connected")

session:save_state ("", false, false, false, false, false)
close_session ()
print ("closed")
