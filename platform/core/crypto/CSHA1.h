// SHA-1 message digests: Reset, any number of Update calls, Final, then GetHash.
#pragma once

#include <cstdint>

class CSHA1 {
 public:
  enum ReportType : unsigned char { REPORT_HEX = 0, REPORT_DIGIT = 1 };

  CSHA1();
  ~CSHA1();
  CSHA1(const CSHA1&) = delete;
  CSHA1& operator=(const CSHA1&) = delete;

  void Reset();
  void Update(const unsigned char* data, unsigned long length);
  // Pads and completes the digest, then wipes the working state; Reset before the next message.
  void Final();
  void GetHash(unsigned char* out) const;
  // Appends the digest as text to the 0-terminated text (the caller leaves room for 60 characters).
  void ReportHash(char* text, unsigned char reportType) const;
  // Feeds a whole file to Update; neither resets nor finishes.
  bool HashFile(const char* path);

  // The compression function on one 64-byte block.
  void Transform(uint32_t* state, const unsigned char* block);

 private:
  uint32_t m_state[5];
  uint32_t m_count[2];  // message length in bits, low word first
  unsigned char m_buffer[64];
  unsigned char m_digest[20];
  unsigned char m_workspace[64];
  uint32_t* m_block;  // the message schedule, kept in m_workspace
};
