-- A user's new project: one MIDI track holding the plug-in, saved and closed. No export.
-- usage: ardour7-lua make-session.lua <session folder> <plug-in name>
local folder, pluginName = arg[1], arg[2]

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

session:save_state ("", false, false, false, false, false)
close_session ()
print ("closed")
