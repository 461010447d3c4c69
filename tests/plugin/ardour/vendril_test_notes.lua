ardour {
    ["type"]    = "dsp",
    name        = "Vendril Test Notes",
    category    = "Utility",
    license     = "GPL-3.0-or-later",
    description = [[Plays a C major chord for 0.4 s of every 0.5 s while the engine runs, so that
an instrument behind it has something to render without a MIDI region.]]
}

local chord = { 60, 64, 67 }
local velocity = 100
local rate = 48000
local position = 0

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_init (sample_rate)
    rate = sample_rate
end

function dsp_run (_, _, n_samples)
    local period = math.floor (rate * 0.5)
    local held = math.floor (rate * 0.4)
    local count = 1

    local function send (time, status, note, value)
        midiout[count] = { time = time, data = { status, note, value } }
        count = count + 1
    end

    for i = 1, n_samples do
        local phase = (position + i - 1) % period
        if phase == 0 then
            for _, note in ipairs (chord) do send (i, 0x90, note, velocity) end
        elseif phase == held then
            for _, note in ipairs (chord) do send (i, 0x80, note, 0) end
        end
    end

    position = position + n_samples
end
