// The door's own data file that every node shares: read whole under a shared lock, changed
// under an exclusive one and replaced whole, so that no node sees another's write half done.
#include "doorkit/door.h"
#include "platform/dos.h"

namespace doorkit {

namespace {

// A lock given back however the call ends, the session's end inside `change` included.
class data_lock {
public:
    data_lock(const char* name, dos_lock_mode mode) : handle_(dos_lock(name, mode)) {}
    ~data_lock() { dos_unlock(handle_); }
    data_lock(const data_lock&) = delete;
    data_lock& operator=(const data_lock&) = delete;
    bool held() const { return handle_ != dos_no_handle; }

private:
    int handle_;
};

door_data_result read_whole(const char* name, char* buffer, size_t size, size_t& length)
{
    length = 0;
    const int handle = dos_open(name, dos_open_mode::read_binary);
    if (handle == dos_no_handle)
        return dos_open_failure() == dos_error::not_found ? door_data_result::done
                                                          : door_data_result::failed;
    length = dos_read(handle, buffer, size);
    char beyond = 0;
    const bool more = length == size && dos_read(handle, &beyond, 1) == 1;
    if (!dos_close(handle) || more) {
        length = 0;
        return more ? door_data_result::too_large : door_data_result::failed;
    }
    return door_data_result::done;
}

bool write_whole(const char* name, const char* data, size_t length)
{
    const int handle = dos_open(name, dos_open_mode::replace_binary);
    if (handle == dos_no_handle)
        return false;
    const bool written = dos_write(handle, data, length) == length;
    // A replacement that was not written whole is not kept.
    return dos_close(handle) && written;
}

} // namespace

} // namespace doorkit

using namespace doorkit;

door_data_result door_data_read(const char* name, char* buffer, size_t size, size_t& length)
{
    length = 0;
    const data_lock lock(name, dos_lock_mode::shared);
    if (!lock.held())
        return door_data_result::failed;
    return read_whole(name, buffer, size, length);
}

door_data_result
door_data_update(const char* name,
                 char* buffer,
                 size_t size,
                 bool (*change)(char* data, size_t& length, size_t size, void* context),
                 void* context)
{
    const data_lock lock(name, dos_lock_mode::exclusive);
    if (!lock.held())
        return door_data_result::failed;
    size_t length = 0;
    const door_data_result read = read_whole(name, buffer, size, length);
    if (read != door_data_result::done)
        return read;
    if (!change(buffer, length, size, context))
        return door_data_result::unchanged;
    if (length > size || !write_whole(name, buffer, length))
        return door_data_result::failed;
    return door_data_result::done;
}
