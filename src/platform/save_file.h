#pragma once
// The save-file package: its vocabulary and its three parts.
//   platform/save_types.h   the vocabulary: value types, values, results, path texts
//   platform/save_format.h  the text forms: value texts, path texts, the file's lines
//   platform/save_cipher.h  the key and the sealing of enciphered entries
//   platform/save_store.h   the store: cached files, the writers' lock, atomic replace
// See docs/save-store.md.

#include "platform/save_cipher.h"
#include "platform/save_format.h"
#include "platform/save_store.h"
#include "platform/save_types.h"
