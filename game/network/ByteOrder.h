// ByteOrder.h: the byte-order helpers of the game server protocol, whose
// integers travel big-endian.
#ifndef GAME_NETWORK_BYTEORDER_H
#define GAME_NETWORK_BYTEORDER_H

// Decided at run time: true when the host stores the lowest byte of a 32-bit
// value first.
bool isLittleEndian();

short swap16(short value);
int swap32(int value);

// Host order to network order and back: a swap exactly on a little-endian host.
short toBigEndian16(short value);
int toBigEndian32(int value);

#endif
