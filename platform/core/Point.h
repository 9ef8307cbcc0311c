// An integer point.
#pragma once

struct DPoint {
  int x;
  int y;
};
