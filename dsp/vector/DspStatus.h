#pragma once

/** Status codes of the DSP factories and objects of the vector layer. */
namespace DspStatus
{
constexpr int ok = 0;
/** Out of memory, or an initialisation the object depends on failed. */
constexpr int initialisationFailed = 1000001;
/** An argument was refused (bad size, null object, object of another level). */
constexpr int refused = 5000003;
} // namespace DspStatus
