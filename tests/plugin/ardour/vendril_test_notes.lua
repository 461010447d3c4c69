ardour {
    ["type"]    = "dsp",
    name        = "Vendril Test Notes",
    category    = "Utility",
    license     = "GPL-3.0-or-later",
    description = [[Holds note 36 (the first key slot) from the first sample of every roll of the transport,
so that an instrument behind it starts on the roll's first beat without a MIDI region.]]
}

local note = 36
local velocity = 127
local held = false

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_run (_, _, _)
    local rolling = Session:transport_rolling ()
    if rolling and not held then
        midiout[1] = { time = 1, data = { 0x90, note, velocity } }
    end
    held = rolling
end
