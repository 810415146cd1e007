-- The plug-in's life in a session: the saved session opens, the transport rolls for a few
-- seconds, stops, and the session closes.
-- usage: ardour7-lua roll-session.lua <session folder> <plug-in name>
local folder, pluginName = arg[1], arg[2]
-- Each line the check reads is written as it is printed: a host that dies later still shows how
-- far it came.
io.stdout:setvbuf ("line")
local rollSeconds = 3

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy audio backend")
local session = load_session (folder, "quarn")
assert (session, "could not open the session")
local plugin = session:route_by_name ("Drums"):nth_plugin (0)
assert (not plugin:isnil () and plugin:display_name () == pluginName, "the session holds no " .. pluginName)
print ("opened")

-- Waits for the condition, checking it every 10 ms; false when it never held.
local function waitFor (condition, seconds)
	for _ = 1, seconds * 100 do
		if condition () then return true end
		ARDOUR.LuaAPI.usleep (10000)
	end
	return condition ()
end

local rate = session:nominal_sample_rate ()
session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
assert (waitFor (function () return session:transport_rolling () end, 60), "the transport never rolled")
assert (waitFor (function () return session:transport_sample () >= rollSeconds * rate end, 120),
        "the transport stopped short of " .. rollSeconds .. " s")
print ("rolled")

session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
assert (waitFor (function () return not session:transport_rolling () end, 60), "the transport never stopped")
print ("stopped")

close_session ()
print ("closed")
