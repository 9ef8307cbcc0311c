// Reading and writing little- and big-endian values at unaligned byte addresses.
#pragma once

// Each function touches exactly as many bytes as its value is wide and checks neither pointer nor
// length; for bytes 12 34, get_be16 returns 0x1234 and get_le16 returns 0x3412.
short get_be16(const char* p);
void put_be16(short v, char* p);
int get_be32(const char* p);
void put_be32(int v, char* p);
long long get_be_int64(const char* p);
void put_be_int64(long long v, char* p);
double get_be_float64(const char* p);
void put_be_float64(double v, char* p);

short get_le16(const char* p);
unsigned short get_ule16(const char* p);
void put_le16(short v, char* p);
int get_le32(const char* p);
void put_le32(int v, char* p);
long long get_le_int64(const char* p);
void put_le_int64(long long v, char* p);
double get_le_float64(const char* p);
void put_le_float64(double v, char* p);
