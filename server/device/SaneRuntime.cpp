#include "server/device/SaneRuntime.h"

#include <pthread.h>

#include <sane/sane.h>

namespace lq {

namespace {

extern "C" void* ExitAtOnce(void*)
{
    pthread_exit(nullptr);
}

// SANE backends run their reader threads with asynchronous cancellation and
// cancel them when a frame ends. The first thread exit of a process makes
// glibc load its unwinder under the loader's lock; a cancel arriving then
// leaves that lock taken and the next scan hangs. One thread exiting here
// does that loading before any backend thread exists.
void LoadThreadExitOnce()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, ExitAtOnce, nullptr) == 0) pthread_join(thread, nullptr);
}

}  // namespace

bool SaneRuntime::Ready()
{
    // sane_exit is left to process exit: calling it from static destruction
    // could pull the backends away under an object that still holds a device.
    static const bool ready = [] {
        LoadThreadExitOnce();
        SANE_Int version = 0;
        return sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }();
    return ready;
}

bool SaneRuntime::ListDevices(std::vector<SaneDeviceInfo>& devices, std::string& failure)
{
    devices.clear();
    if (!Ready()) {
        failure = "SANE could not be initialised";
        return false;
    }
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        failure = std::string("Listing the scanners failed: ") + sane_strstatus(status);
        return false;
    }
    for (; list != nullptr && *list != nullptr; ++list) {
        const SANE_Device* device = *list;
        SaneDeviceInfo info;
        info.name = device->name != nullptr ? device->name : "";
        info.vendor = device->vendor != nullptr ? device->vendor : "";
        info.model = device->model != nullptr ? device->model : "";
        info.type = device->type != nullptr ? device->type : "";
        if (!info.name.empty()) devices.push_back(std::move(info));
    }
    return true;
}

}  // namespace lq
