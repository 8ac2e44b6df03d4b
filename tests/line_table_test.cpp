// The line tables' makers take a field only as the type its reader and writer handle: a row
// that names a field of another type must not compile. These checks run at compile time.
#include <cstdint>

#include "kit/formats/line_table.h"

using namespace doorkit;

namespace {

template <class F>
concept makes_name = requires(F& field)
{
    info_name(1, field);
};
template <class F>
concept makes_kept = requires(F& field)
{
    info_kept(1, field);
};
template <class F>
concept makes_signed = requires(F& field)
{
    info_signed(1, field);
};
template <class F>
concept makes_unsigned = requires(F& field)
{
    info_unsigned(1, field);
};
template <class F>
concept makes_port = requires(F& field)
{
    info_port<3>(1, field);
};

void take_flag(uint8_t&, char*) {}
void put_flag(const uint8_t&, char*, size_t) {}
template <class F>
concept makes_flag = requires(F& field)
{
    info_own<F, take_flag, put_flag>(1, field);
};

static_assert(makes_name<char[36]>);
static_assert(!makes_name<int16_t>);
static_assert(!makes_name<char>);
static_assert(!makes_name<char[300]>); // its size would not fit the row

static_assert(makes_kept<char[raw_line_size]>);
static_assert(!makes_kept<char[36]>); // a kept line needs a whole raw_lines slot

static_assert(makes_signed<int16_t> && makes_signed<uint16_t>);
static_assert(makes_unsigned<int16_t> && makes_unsigned<uint16_t>);
static_assert(!makes_signed<int8_t> && !makes_signed<uint8_t> && !makes_signed<long>);
static_assert(!makes_unsigned<char[16]> && !makes_unsigned<uint32_t>);

static_assert(makes_port<int8_t>);
static_assert(!makes_port<uint8_t> && !makes_port<int16_t>);

static_assert(makes_flag<uint8_t>);
static_assert(!makes_flag<int8_t> && !makes_flag<uint16_t>);

} // namespace
