-- Run by ardour7-lua: creates a session with one MIDI track that plays the plug-in, fed by the
-- "Vendril Test Notes" generator in front of it, and exports the first seconds of the master bus.
-- With a preset label, the plug-in loads that preset and is given the wait (in seconds) to prepare
-- its loops before the export starts.
-- Arguments: <session folder> <plug-in URI or name> <LV2|VST3> <seconds> <export folder>
--            [<preset label> <wait seconds>]

local folder, plugin, format, seconds, exportFolder = arg[1], arg[2], arg[3], tonumber (arg[4]), arg[5]
local presetLabel, waitSeconds = arg[6], tonumber (arg[7] or "0")
assert (folder and plugin and format and seconds and exportFolder,
        "usage: render-session.lua SESSION-FOLDER PLUGIN LV2|VST3 SECONDS EXPORT-FOLDER [PRESET WAIT-SECONDS]")

local rate = 48000
local wavPreset = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate"

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy audio engine did not start")
assert (create_session (folder, "render", rate), "could not create the session")

local info = ARDOUR.LuaAPI.new_plugin_info (plugin, ARDOUR.PluginType[format])
assert (not info:isnil (), "Ardour does not list the " .. format .. " plug-in " .. plugin)

local tracks = Session:new_midi_track (
    ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
    true, info, nil, nil, 1, "Vendril", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert (tracks:size () == 1, "could not add the MIDI track")
local track = tracks:front ()

local notes = ARDOUR.LuaAPI.new_luaproc (Session, "Vendril Test Notes")
assert (not notes:isnil (), "the note generator script is not installed")
assert (track:add_processor_by_index (notes, 0, nil, true) == 0, "could not add the note generator")

local chain = {}
local index = 0
while true do
    local processor = track:nth_processor (index)
    if processor:isnil () then break end
    chain[#chain + 1] = processor:display_name ()
    index = index + 1
end
print ("processors: " .. table.concat (chain, ", "))

if presetLabel then
    local instrument = track:the_instrument ():to_insert ():plugin (0)
    local preset = instrument:preset_by_label (presetLabel)
    assert (preset and preset.valid, "the plug-in has no preset " .. presetLabel)
    assert (instrument:load_preset (preset), "could not load the preset " .. presetLabel)
    print ("loaded preset " .. presetLabel .. "; waiting " .. waitSeconds .. " s")
    ARDOUR.LuaAPI.usleep (math.floor (waitSeconds * 1000000))
end
Session:save_state ("", false, false, false, false, false)

local export = Session:simple_export ()
export:set_folder (exportFolder)
export:set_name ("render")
export:set_range (0, seconds * rate)
assert (export:set_preset (wavPreset), "Ardour has no WAV export preset")
assert (export:check_outputs (), "the master bus has no outputs to export")
assert (export:run_export (), "the export failed")

close_session ()
print ("rendered")
