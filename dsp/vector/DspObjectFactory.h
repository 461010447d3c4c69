#pragma once

/** Makes a DSP object in DSP memory and runs its init(). On success *out holds the object; when
    init reports a failure the object is deleted and *out stays null; when an allocation throws,
    the half-built object is deleted and the exception goes on. Returns init's status. */
template <typename Object, typename Interface, typename... Args>
int makeInitialisedObject (Interface** out, Args... constructorArguments)
{
    auto* object = new Object (constructorArguments...);
    int status = 0;
    try
    {
        status = object->init();
    }
    catch (...)
    {
        delete object;
        throw;
    }
    if (status != 0)
    {
        delete object;
        return status;
    }
    *out = object;
    return 0;
}
