#pragma once

/** One estimate of the pitch tracker. */
struct PitchTrackResult
{
    float frequency = 0; // Hz; 0 or negative when there is none
    float voicing = 0; // dB; 0 when the frame is judged unvoiced
    float level = 0; // root mean square of the frame
    float levelChange = 0; // (level - previous level) / (level + 1e-32)
    float sharpness = 0; // how narrow the harmonic-product peak is
};
