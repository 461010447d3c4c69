/*
 * Runs a task synchronously, under a control that never asks it to stop.
 */
#include "library/database/ProgressTaskRunner.h"

namespace
{
class Unwatched final : public ProgressTaskControl
{
public:
    bool shouldExit() const override { return false; }
};
} // namespace

void ProgressTaskRunner::runTask (ProgressTask task)
{
    Unwatched control;
    // Called without a check, so work must be set; onComplete may be empty.
    const auto error = task.work (control);

    if (task.onComplete != nullptr)
        task.onComplete (error);
}
