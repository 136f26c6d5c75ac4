#pragma once

// The registration scripts of the library: the AppID script and the class script.
#define IDR_QUENVARO 101
#define IDR_WQUENVARO 103

// The script text of the resource, or null for another id.
const char16_t *quenvaroRegistryScript(int id);
