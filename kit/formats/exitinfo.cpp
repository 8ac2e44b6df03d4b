// EXITINFO.BBS: a 476-byte binary record, optionally followed by a 1017-byte extension. The
// images keep every byte as read, so what the kit does not interpret goes back unchanged.
#include <cstring>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "kit/session/info_file.h"
#include "platform/dos.h"

namespace {

enum class kind : uint8_t {
    u8,       // one byte
    u16,      // little-endian
    u32,      // little-endian
    bytes,    // `size` bytes copied as they are
    counted,  // a length byte and at most `size` characters, into a text of size + 1
    speed,    // the connect speed: 16 bits in the file, `baud_rate`'s 32 in the session
};

struct field {
    uint16_t offset;  // in the image
    kind type;
    uint8_t size;     // bytes, or a counted string's maximum
    uint8_t count;    // fields of this shape side by side, in the file and in the session
    void* session;    // where the first one lives in door_session
    bool read_only;   // taken from the file, never written into it
};

constexpr door_session_record& s = door_session;

constexpr field record_fields[] = {
    {0, kind::speed, 2, 1, &s.baud_rate, true},
    {2, kind::u32, 4, 1, &s.system_calls, false},
    {6, kind::counted, 35, 1, s.last_caller, false},
    {170, kind::counted, 8, 1, s.timelog_start, false},
    {179, kind::u16, 2, 31, s.timelog_busy, false},
    {241, kind::counted, 35, 1, s.user_name, false},
    {277, kind::counted, 25, 1, s.location, false},
    {303, kind::counted, 15, 1, s.password, false},
    {319, kind::counted, 12, 1, s.data_phone, false},
    {332, kind::counted, 12, 1, s.home_phone, false},
    {345, kind::counted, 5, 1, s.last_time, false},
    {351, kind::counted, 8, 1, s.last_date, false},
    {360, kind::u8, 1, 1, &s.user_attributes, false},
    {365, kind::u16, 2, 1, &s.credit, false},
    {367, kind::u16, 2, 1, &s.pending, false},
    {369, kind::u16, 2, 1, &s.messages_posted, false},
    {371, kind::u16, 2, 1, &s.last_read, false},
    {373, kind::u16, 2, 1, &s.security_level, false},
    {375, kind::u16, 2, 1, &s.times_called, false},
    {377, kind::u16, 2, 1, &s.uploads, false},
    {379, kind::u16, 2, 1, &s.downloads, false},
    {381, kind::u16, 2, 1, &s.upload_kb, false},
    {383, kind::u16, 2, 1, &s.download_kb, false},
    {385, kind::u16, 2, 1, &s.today_kb, false},
    {387, kind::u16, 2, 1, &s.elapsed, false},
    {389, kind::u16, 2, 1, &s.screen_length, false},
    {399, kind::u8, 1, 1, &s.event_status, false},
    {400, kind::counted, 5, 1, s.event_start, false},
    {406, kind::bytes, 3, 1, s.event_data, false},
    {409, kind::counted, 8, 1, s.event_last_run, false},
    {418, kind::bytes, 2, 1, s.mail_flags, false},
    {420, kind::counted, 5, 1, s.login_time, false},
    {426, kind::counted, 8, 1, s.login_date, false},
    {435, kind::u16, 2, 1, &s.time_left, false},
    {453, kind::counted, 5, 1, s.exit_text_453, false},
    {459, kind::counted, 15, 1, s.exit_text_459, false},
    {475, kind::u8, 1, 1, &s.wants_chat, false},
};

// Offsets from the start of the extension (476 in the file).
constexpr field extension_fields[] = {
    {0, kind::u16, 2, 1, &s.ext_word, false},
    {2, kind::counted, 8, 50, s.ext_texts, false},
    {452, kind::u8, 1, 1, &s.ext_byte, false},
    {453, kind::counted, 35, 1, s.alias, false},
    {489, kind::counted, 80, 1, s.ext_text80, false},
    {570, kind::counted, 8, 1, s.ext_date_a, false},
    {579, kind::bytes, 25, 1, s.ext_bytes25, false},
    {604, kind::counted, 8, 1, s.ext_date_b, false},
    {613, kind::counted, 8, 1, s.expiry_date, false},
    {622, kind::u8, 1, 1, &s.screen_width, false},
    {706, kind::u8, 1, 1, &s.sfdoors_flag_21, false},
    {707, kind::u8, 1, 1, &s.sn_flag, false},
    {708, kind::u8, 1, 1, &s.ext_flag_c, false},
    {709, kind::counted, 40, 5, s.ext_texts40, false},
    {914, kind::bytes, 3, 1, s.ext_bytes3, false},
};

// Bytes one field of this shape takes, in the file and in the session alike.
size_t width(const field& f) { return f.type == kind::counted ? f.size + 1u : f.size; }

void from_image(const uint8_t* image, const field& f)
{
    for (size_t i = 0; i < f.count; ++i) {
        const uint8_t* in = image + f.offset + i * width(f);
        auto* out = static_cast<uint8_t*>(f.session) + i * width(f);
        switch (f.type) {
        case kind::u8:
        case kind::bytes:
            std::memcpy(out, in, f.size);
            break;
        case kind::u16: {
            const auto value = static_cast<uint16_t>(in[0] | in[1] << 8);
            std::memcpy(out, &value, sizeof value);
            break;
        }
        case kind::u32: {
            const uint32_t value = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 |
                                   uint32_t{in[3]} << 24;
            std::memcpy(out, &value, sizeof value);
            break;
        }
        case kind::counted:
            door_from_counted_string(reinterpret_cast<char*>(out), in, f.size);
            break;
        case kind::speed: {
            // The record has no room for 115200 and up: when it holds the low 16 bits of the
            // text file's speed, the BBS wrote the same speed, cut to fit.
            const auto value = static_cast<uint16_t>(in[0] | in[1] << 8);
            uint32_t& speed = *static_cast<uint32_t*>(f.session);
            if (speed <= 0xFFFF || static_cast<uint16_t>(speed) != value)
                speed = value;
            speed_unreadable = 0;
            break;
        }
        }
    }
}

void to_image(uint8_t* image, const field& f)
{
    if (f.read_only)
        return;
    for (size_t i = 0; i < f.count; ++i) {
        uint8_t* out = image + f.offset + i * width(f);
        const auto* in = static_cast<const uint8_t*>(f.session) + i * width(f);
        switch (f.type) {
        case kind::u8:
        case kind::bytes:
            std::memcpy(out, in, f.size);
            break;
        case kind::u16: {
            uint16_t value;
            std::memcpy(&value, in, sizeof value);
            out[0] = static_cast<uint8_t>(value);
            out[1] = static_cast<uint8_t>(value >> 8);
            break;
        }
        case kind::u32: {
            uint32_t value;
            std::memcpy(&value, in, sizeof value);
            for (int b = 0; b < 4; ++b)
                out[b] = static_cast<uint8_t>(value >> (8 * b));
            break;
        }
        case kind::counted:
            door_to_counted_string(out, f.size, reinterpret_cast<const char*>(in));
            break;
        case kind::speed:
            break; // read only: the record keeps the speed the BBS wrote, which always fits
        }
    }
}

const char exitinfo_name[] = "exitinfo.bbs";

// The record and the extension side by side, as they are written back.
uint8_t exitinfo_file[exitinfo_record_size + exitinfo_extension_size];

} // namespace

void door_read_exitinfo()
{
    s.exitinfo_extended = 0;
    const int handle =
        dos_open(door_join_path(s.info_path, exitinfo_name), dos_open_mode::read_binary);
    if (handle == dos_no_handle) {
        s.exitinfo_read = 0;
        return;
    }
    if (dos_read(handle, exitinfo_image, sizeof exitinfo_image) != sizeof exitinfo_image) {
        s.exitinfo_read = 0;
        dos_close(handle);
        return;
    }
    s.exitinfo_read = 1;
    s.info_file_type = info_exitinfo;
    for (const field& f : record_fields)
        from_image(exitinfo_image, f);
    s.avatar = s.user_attributes2 & 2;

    if (dos_read(handle, exitinfo_ext_image, sizeof exitinfo_ext_image) ==
        sizeof exitinfo_ext_image) {
        s.exitinfo_extended = 1;
        s.info_file_type = info_exitinfo_extended;
        for (const field& f : extension_fields)
            from_image(exitinfo_ext_image, f);
    } else {
        s.wants_chat = 0;
    }
    dos_close(handle);
}

void door_write_exitinfo()
{
    for (const field& f : record_fields)
        to_image(exitinfo_image, f);
    const int handle =
        dos_open(door_join_path(s.info_path, exitinfo_name), dos_open_mode::write_binary);
    if (handle == dos_no_handle) {
        info_report_unwritten(exitinfo_name);
        return;
    }
    // Record and extension go in one write, so that a failing disk cannot keep one of them
    // new and the other old. The end goes on whatever happens, but the sysop must hear that
    // the BBS will not see this session's changes.
    std::memcpy(exitinfo_file, exitinfo_image, sizeof exitinfo_image);
    size_t size = sizeof exitinfo_image;
    if (s.exitinfo_extended) {
        for (const field& f : extension_fields)
            to_image(exitinfo_ext_image, f);
        std::memcpy(exitinfo_file + size, exitinfo_ext_image, sizeof exitinfo_ext_image);
        size += sizeof exitinfo_ext_image;
    }
    const bool written = dos_write(handle, exitinfo_file, size) == size;
    if (!dos_close(handle) || !written)
        info_report_unwritten(exitinfo_name);
}
