-- Run by ardour7-lua: creates a session with one MIDI track that plays the plug-in, fed by the
-- "Vendril Test Notes" generator in front of it, and exports the master bus from the session's start,
-- once per export in the list, each under its own tempo map.
-- The step, when given, changes that:
--   preset <label> <wait>  the plug-in loads its preset of that label and is given the wait (in
--                          seconds) to prepare its loops before the first export;
--   create                 the session is saved and nothing is exported;
--   chunk <file> <wait>    the session that "create" saved gets the file's text (base64) as the
--                          plug-in's state chunk, is loaded, which restores the plug-in from it, and
--                          exported after the wait.
-- The exports: "<name>:<tempo map>:<seconds>" separated by ";", where the tempo map is
-- "<BPM>@<beat>" separated by "," (4/4, the first at beat 0). The first export's map is the new
-- session's own, set before the plug-in is added; each later one replaces the map, then waits
-- <tempo wait> seconds, so that the stopped plug-in hears of the new tempo and prepares its loops
-- for it. Each writes <export folder>/<name>.wav.
-- Arguments: <session folder> <plug-in URI or name> <LV2|VST3> <exports> <tempo wait> <export folder> [<step>]

local folder, plugin, format, exportList, tempoWait, exportFolder = arg[1], arg[2], arg[3], arg[4], tonumber (arg[5]), arg[6]
local step = arg[7]
local waitSeconds = tonumber ((step == "preset" or step == "chunk") and arg[9] or "0")
assert (folder and plugin and format and exportList and tempoWait and exportFolder and waitSeconds,
        "usage: render-session.lua SESSION-FOLDER PLUGIN LV2|VST3 EXPORTS TEMPO-WAIT EXPORT-FOLDER "
        .. "[preset LABEL WAIT-SECONDS | create | chunk FILE WAIT-SECONDS]")

local exports = {}
for name, map, seconds in exportList:gmatch ("([^:;]+):([^:;]+):([^:;]+)") do
    local tempos = {}
    for bpm, beat in map:gmatch ("([%d.]+)@([%d.]+)") do
        tempos[#tempos + 1] = { bpm = tonumber (bpm), beat = tonumber (beat) }
    end
    assert (#tempos > 0 and tempos[1].beat == 0, "the tempo map of " .. name .. " does not start at beat 0")
    exports[#exports + 1] = { name = name, tempos = tempos, seconds = tonumber (seconds) }
end
assert (#exports > 0, "no exports in " .. exportList)

local function positionOfBeat (beat)
    return Temporal.timepos_t.from_ticks (math.floor (Temporal.ticks_per_beat * beat + 0.5))
end

-- Sets the session's tempos, then reads them back from the map and logs them.
local function setTempoMap (tempos)
    local map = Temporal.TempoMap.fetch_writable ()
    for _, tempo in ipairs (tempos) do
        map:set_tempo (Temporal.Tempo (tempo.bpm, tempo.bpm, 4), positionOfBeat (tempo.beat))
    end
    Temporal.TempoMap.update (map)
    map = nil

    -- Each tempo is read half a beat after its point, where it holds whatever side of the point
    -- the map counts the point itself to.
    local read = Temporal.TempoMap.read ()
    local told = {}
    for _, tempo in ipairs (tempos) do
        local bpm = read:quarters_per_minute_at (positionOfBeat (tempo.beat + 0.5))
        assert (math.abs (bpm - tempo.bpm) < 1e-6, "the tempo map has " .. bpm .. " BPM at beat " .. tempo.beat)
        told[#told + 1] = string.format ("%g BPM from beat %g", bpm, tempo.beat)
    end
    read = nil
    print ("tempo map: " .. table.concat (told, ", "))
end

-- Gives the plug-in's state chunk in the saved session the base64 text of the file.
local function replaceStateChunk (chunkFile)
    local input = assert (io.open (chunkFile, "r"))
    local chunk = input:read ("a")
    input:close ()

    local sessionFile = folder .. "/render.ardour"
    input = assert (io.open (sessionFile, "r"))
    local text = input:read ("a")
    input:close ()

    local replaced
    text, replaced = text:gsub ("<chunk>[^<]*</chunk>", function () return "<chunk>" .. chunk .. "</chunk>" end)
    assert (replaced == 1, "the session holds " .. replaced .. " state chunks, not one")
    local output = assert (io.open (sessionFile, "w"))
    output:write (text)
    output:close ()
end

local rate = 48000
local wavPreset = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate"

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy audio engine did not start")

if step == "chunk" then
    replaceStateChunk (arg[8])
    assert (load_session (folder, "render"), "could not load the session")
    print ("loaded the session with the state chunk")
else
    assert (create_session (folder, "render", rate), "could not create the session")
    setTempoMap (exports[1].tempos)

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

    if step == "preset" then
        local instrument = track:the_instrument ():to_insert ():plugin (0)
        local preset = instrument:preset_by_label (arg[8])
        assert (preset and preset.valid, "the plug-in has no preset " .. arg[8])
        assert (instrument:load_preset (preset), "could not load the preset " .. arg[8])
        print ("loaded preset " .. arg[8])
    end
    Session:save_state ("", false, false, false, false, false)

    if step == "create" then
        close_session ()
        print ("created")
        return
    end
end

if waitSeconds > 0 then
    print ("waiting " .. waitSeconds .. " s")
    ARDOUR.LuaAPI.usleep (math.floor (waitSeconds * 1000000))
end

for index, each in ipairs (exports) do
    if index > 1 then
        setTempoMap (each.tempos)
        print ("waiting " .. tempoWait .. " s")
        ARDOUR.LuaAPI.usleep (math.floor (tempoWait * 1000000))
    end

    local export = Session:simple_export ()
    export:set_folder (exportFolder)
    export:set_name (each.name)
    export:set_range (0, math.floor (each.seconds * rate + 0.5))
    assert (export:set_preset (wavPreset), "Ardour has no WAV export preset")
    assert (export:check_outputs (), "the master bus has no outputs to export")
    assert (export:run_export (), "the export " .. each.name .. " failed")
    print ("exported " .. each.name)
end

close_session ()
print ("rendered")
