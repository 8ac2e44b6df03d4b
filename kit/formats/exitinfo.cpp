// EXITINFO.BBS: a 476-byte binary record, optionally followed by a 1017-byte extension. The
// images keep every byte as read, so what the kit does not interpret goes back unchanged.
#include <cstring>

#include "kit/formats/formats.h"
#include "kit/formats/info_file.h"
#include "kit/session/door_session.h"
#include "platform/dos.h"

namespace doorkit {

namespace {

enum class kind : uint8_t {
    u8,      // one byte
    i8,      // one byte, into a signed field
    u16,     // little-endian
    i16,     // little-endian, into a signed field
    u32,     // little-endian
    bytes,   // `size` bytes copied as they are
    counted, // a length byte and at most `size` characters, into a text of size + 1
    speed,   // the connect speed: 16 bits in the file, `baud_rate`'s 32 in the session
};

// The session field of a row, held as the type its kind reads and writes.
union target {
    constexpr target(uint8_t* field) : u8(field) {}
    constexpr target(int8_t* field) : i8(field) {}
    constexpr target(uint16_t* field) : u16(field) {}
    constexpr target(int16_t* field) : i16(field) {}
    constexpr target(uint32_t* field) : u32(field) {}
    constexpr target(char* field) : text(field) {}

    uint8_t* u8; // kind u8, and bytes
    int8_t* i8;
    uint16_t* u16;
    int16_t* i16;
    uint32_t* u32; // kind u32, and speed
    char* text;    // kind counted: `count` texts of size + 1 bytes each
};

// Made only by the makers below, which pair each kind with its field's type.
struct field {
    uint16_t offset; // in the image
    kind type;
    uint8_t size;   // bytes, or a counted string's maximum
    uint8_t count;  // fields of this shape side by side, in the file and in the session
    target session; // the first one, in door_session
    bool read_only; // taken from the file, never written into it
};

constexpr field byte(uint16_t offset, uint8_t& f) { return {offset, kind::u8, 1, 1, &f, false}; }
constexpr field byte(uint16_t offset, int8_t& f) { return {offset, kind::i8, 1, 1, &f, false}; }
constexpr field word(uint16_t offset, uint16_t& f) { return {offset, kind::u16, 2, 1, &f, false}; }
constexpr field word(uint16_t offset, int16_t& f) { return {offset, kind::i16, 2, 1, &f, false}; }
constexpr field dword(uint16_t offset, uint32_t& f) { return {offset, kind::u32, 4, 1, &f, false}; }
// Read only: the record keeps the speed the BBS wrote, which always fits.
constexpr field speed(uint16_t offset, uint32_t& f)
{
    return {offset, kind::speed, 2, 1, &f, true};
}

template <size_t count> constexpr field words(uint16_t offset, uint16_t (&f)[count])
{
    static_assert(count <= UINT8_MAX);
    return {offset, kind::u16, 2, static_cast<uint8_t>(count), f, false};
}

template <size_t size> constexpr field bytes(uint16_t offset, uint8_t (&f)[size])
{
    static_assert(size <= UINT8_MAX);
    return {offset, kind::bytes, static_cast<uint8_t>(size), 1, f, false};
}

// A text of N bytes holds a counted string of at most N - 1 characters.
template <size_t size> constexpr field counted(uint16_t offset, char (&f)[size])
{
    static_assert(size >= 2 && size <= UINT8_MAX);
    return {offset, kind::counted, static_cast<uint8_t>(size - 1), 1, f, false};
}

template <size_t count, size_t size>
constexpr field counted(uint16_t offset, char (&f)[count][size])
{
    static_assert(count <= UINT8_MAX && size >= 2 && size <= UINT8_MAX);
    return {offset,
            kind::counted,
            static_cast<uint8_t>(size - 1),
            static_cast<uint8_t>(count),
            f[0],
            false};
}

constexpr door_session_record& s = door_session;

constexpr field record_fields[] = {
    speed(0, s.baud_rate),
    dword(2, s.carried.system_calls),
    counted(6, s.carried.last_caller),
    counted(170, s.carried.timelog_start),
    words(179, s.carried.timelog_busy),
    counted(241, s.user_name),
    counted(277, s.location),
    counted(303, s.password),
    counted(319, s.data_phone),
    counted(332, s.home_phone),
    counted(345, s.carried.last_time),
    counted(351, s.last_date),
    byte(360, s.user_attributes),
    word(365, s.carried.credit),
    word(367, s.carried.pending),
    word(369, s.carried.messages_posted),
    word(371, s.carried.last_read),
    word(373, s.security_level),
    word(375, s.times_called),
    word(377, s.uploads),
    word(379, s.downloads),
    word(381, s.upload_kb),
    word(383, s.download_kb),
    word(385, s.today_kb),
    word(387, s.carried.elapsed),
    word(389, s.screen_length),
    byte(399, s.carried.event_status),
    counted(400, s.carried.event_start),
    bytes(406, s.carried.event_data),
    counted(409, s.carried.event_last_run),
    bytes(418, s.carried.mail_flags),
    counted(420, s.carried.login_time),
    counted(426, s.carried.login_date),
    word(435, s.time_left),
    counted(453, s.carried.exit_text_453),
    counted(459, s.carried.exit_text_459),
    byte(475, s.wants_chat),
};

// Offsets from the start of the extension (476 in the file).
constexpr field extension_fields[] = {
    word(0, s.carried.ext_word),
    counted(2, s.carried.ext_texts),
    byte(452, s.carried.ext_byte),
    counted(453, s.alias),
    counted(489, s.carried.ext_text80),
    counted(570, s.carried.ext_date_a),
    bytes(579, s.carried.ext_bytes25),
    counted(604, s.carried.ext_date_b),
    counted(613, s.expiry_date),
    byte(622, s.screen_width),
    byte(706, s.carried.sfdoors_flag_21),
    byte(707, s.sn_flag),
    byte(708, s.carried.ext_flag_c),
    counted(709, s.carried.ext_texts40),
    bytes(914, s.carried.ext_bytes3),
};

// Bytes one field of this shape takes in the file.
size_t width(const field& f) { return f.type == kind::counted ? f.size + 1u : f.size; }

uint16_t get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }

void put16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void from_image(const uint8_t* image, const field& f)
{
    const target& at = f.session;
    for (size_t i = 0; i < f.count; ++i) {
        const uint8_t* in = image + f.offset + i * width(f);
        switch (f.type) {
        case kind::u8:
            at.u8[i] = in[0];
            break;
        case kind::i8:
            at.i8[i] = static_cast<int8_t>(in[0]);
            break;
        case kind::bytes:
            std::memcpy(at.u8, in, f.size);
            break;
        case kind::u16:
            at.u16[i] = get16(in);
            break;
        case kind::i16:
            at.i16[i] = static_cast<int16_t>(get16(in));
            break;
        case kind::u32:
            at.u32[i] = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 |
                        uint32_t{in[3]} << 24;
            break;
        case kind::counted:
            door_from_counted_string(at.text + i * width(f), in, f.size);
            break;
        case kind::speed: {
            // The record has no room for 115200 and up: when it holds the low 16 bits of the
            // text file's speed, the BBS wrote the same speed, cut to fit.
            const uint16_t value = get16(in);
            uint32_t& speed = at.u32[i];
            if (speed <= 0xFFFF || static_cast<uint16_t>(speed) != value)
                speed = value;
            kit.speed_unreadable = 0;
            break;
        }
        }
    }
}

void to_image(uint8_t* image, const field& f)
{
    if (f.read_only)
        return;
    const target& at = f.session;
    for (size_t i = 0; i < f.count; ++i) {
        uint8_t* out = image + f.offset + i * width(f);
        switch (f.type) {
        case kind::u8:
            out[0] = at.u8[i];
            break;
        case kind::i8:
            out[0] = static_cast<uint8_t>(at.i8[i]);
            break;
        case kind::bytes:
            std::memcpy(out, at.u8, f.size);
            break;
        case kind::u16:
            put16(out, at.u16[i]);
            break;
        case kind::i16:
            put16(out, static_cast<uint16_t>(at.i16[i]));
            break;
        case kind::u32:
            for (int b = 0; b < 4; ++b)
                out[b] = static_cast<uint8_t>(at.u32[i] >> (8 * b));
            break;
        case kind::counted:
            door_to_counted_string(out, f.size, at.text + i * width(f));
            break;
        case kind::speed:
            break; // read only
        }
    }
}

const char exitinfo_name[] = "exitinfo.bbs";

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
    if (dos_read(handle, kit.exitinfo_image, sizeof kit.exitinfo_image) !=
        sizeof kit.exitinfo_image) {
        s.exitinfo_read = 0;
        dos_close(handle);
        return;
    }
    s.exitinfo_read = 1;
    s.info_file_type = door_info::exitinfo;
    for (const field& f : record_fields)
        from_image(kit.exitinfo_image, f);
    s.avatar = s.user_attributes2 & 2;

    if (dos_read(handle, kit.exitinfo_ext_image, sizeof kit.exitinfo_ext_image) ==
        sizeof kit.exitinfo_ext_image) {
        s.exitinfo_extended = 1;
        s.info_file_type = door_info::exitinfo_extended;
        for (const field& f : extension_fields)
            from_image(kit.exitinfo_ext_image, f);
    } else {
        s.wants_chat = 0;
    }
    dos_close(handle);
}

void door_write_exitinfo()
{
    for (const field& f : record_fields)
        to_image(kit.exitinfo_image, f);
    const int handle =
        dos_open(door_join_path(s.info_path, exitinfo_name), dos_open_mode::write_binary);
    if (handle == dos_no_handle) {
        info_report_unwritten(exitinfo_name);
        return;
    }
    // Record and extension go in one write, so that a failing disk cannot keep one of them
    // new and the other old. The end goes on whatever happens, but the sysop must hear that
    // the BBS will not see this session's changes.
    uint8_t file[exitinfo_record_size + exitinfo_extension_size];
    std::memcpy(file, kit.exitinfo_image, sizeof kit.exitinfo_image);
    size_t size = sizeof kit.exitinfo_image;
    if (s.exitinfo_extended) {
        for (const field& f : extension_fields)
            to_image(kit.exitinfo_ext_image, f);
        std::memcpy(file + size, kit.exitinfo_ext_image, sizeof kit.exitinfo_ext_image);
        size += sizeof kit.exitinfo_ext_image;
    }
    const bool written = dos_write(handle, file, size) == size;
    if (!dos_close(handle) || !written)
        info_report_unwritten(exitinfo_name);
}

} // namespace doorkit
