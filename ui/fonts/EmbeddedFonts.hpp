// The three Barlow faces (version 1.408, SIL Open Font License 1.1, see OFL.txt), compiled into the
// module from the .ttf files beside this header. The bytes live as long as the module.
#pragma once

namespace plonvar::fonts
{

extern const unsigned char kBarlowCondensedSemiBold[];
extern const unsigned int kBarlowCondensedSemiBoldSize;

extern const unsigned char kBarlowCondensedMedium[];
extern const unsigned int kBarlowCondensedMediumSize;

extern const unsigned char kBarlowMedium[];
extern const unsigned int kBarlowMediumSize;

} // namespace plonvar::fonts
