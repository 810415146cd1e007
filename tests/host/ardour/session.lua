-- One session as a user's project has it: a MIDI track holding the plug-in, a five-second
-- export, then the session closes and the plug-in is torn down.
-- usage: ardour7-lua session.lua <session folder> <plug-in name>
local folder, pluginName = arg[1], arg[2]

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy audio backend")
local session = create_session (folder, "teardown", 48000)
assert (session, "could not create the session")

local info = ARDOUR.LuaAPI.new_plugin_info (pluginName, ARDOUR.PluginType.VST3)
assert (not info:isnil (), "the VST3 plug-in was not found: " .. pluginName)

local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                       true, info, nil, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "could not add the MIDI track")
print ("track added")

-- Ardour's stock preset "wav".
local wavPreset = "75969a1c-3133-4694-864b-a1fa50e43348"
local export = session:simple_export ()
export:set_folder (folder .. "/export")
export:set_name ("render")
export:set_range (0, 5 * 48000)
assert (export:set_preset (wavPreset), "no wav export preset")
assert (export:run_export (), "the export failed")
print ("exported")

session:save_state ("", false, false, false, false, false)
close_session ()
print ("closed")
