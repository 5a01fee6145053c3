// What the tests read back of the thread they run on: its name, its stack's
// size and its identity, by each system's own calls.
#pragma once

#include <cstddef>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace ostrel::host::testing_support {

#if defined(_WIN32)

using ThreadId = DWORD;
inline ThreadId this_thread_id() { return GetCurrentThreadId(); }

// The description SetThreadDescription gave the thread, looked up at run time
// as the program looks up its setter; empty where the system has none.
inline std::string this_thread_name() {
  using Getter = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto get = reinterpret_cast<Getter>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR wide = nullptr;
  if (get == nullptr || FAILED(get(GetCurrentThread(), &wide)) || wide == nullptr) return {};
  std::string name;
  for (const wchar_t* c = wide; *c != L'\0'; ++c) name.push_back(static_cast<char>(*c));
  LocalFree(wide);
  return name;
}

// The address space reserved for the thread's stack.
inline std::size_t this_thread_stack_size() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

#else

using ThreadId = pthread_t;
inline ThreadId this_thread_id() { return pthread_self(); }

inline std::string this_thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

inline std::size_t this_thread_stack_size() {
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

#endif

}  // namespace ostrel::host::testing_support
