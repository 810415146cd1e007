-- The saved session rendered at once as soon as it opens: five seconds exported to
-- export/render.wav. Only the rendered audio is judged: the export objects this builds belong
-- to the host, whatever becomes of them when the session closes.
-- usage: ardour7-lua render-session.lua <session folder> <plug-in name>
local folder, pluginName = arg[1], arg[2]
-- Each line the check reads is written as it is printed: a host that dies later still shows how
-- far it came.
io.stdout:setvbuf ("line")

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy audio backend")
local session = load_session (folder, "quarn")
assert (session, "could not open the session")
local plugin = session:route_by_name ("Drums"):nth_plugin (0)
assert (not plugin:isnil () and plugin:display_name () == pluginName, "the session holds no " .. pluginName)

-- A render is only the plug-in's when the track plays into the master bus the export records.
local outputs, master = session:route_by_name ("Drums"):output (), session:master_out ():input ()
for port = 0, outputs:n_ports ():n_audio () - 1 do
	assert (outputs:audio (port):connected_to (master:audio (port):name ()),
	        "the track's output " .. (port + 1) .. " does not reach the master bus")
end

-- Ardour's stock preset "wav".
local wavPreset = "75969a1c-3133-4694-864b-a1fa50e43348"
local rate = session:nominal_sample_rate ()
local export = session:simple_export ()
export:set_folder (folder .. "/export")
export:set_name ("render")
export:set_range (0, 5 * rate)
assert (export:set_preset (wavPreset), "no wav export preset")
assert (export:run_export (), "the export failed")
print ("exported")
