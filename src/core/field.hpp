// Field arrays on the staggered grid.
//
// A field is one contiguous block of single-precision values with subscripts
// 0..IDIM in I and 0..JDIM in J; I runs along memory, so the inner loop of a
// grid sweep (over I) walks through consecutive values. Subscripts are checked
// only in debug builds, so the hot loops stay free of checked accessors.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

#include "core/numbers.hpp"

namespace flowsim {

class Field2D {
 public:
  Field2D() = default;
  // Subscripts 0..idim and 0..jdim, every element 0.
  Field2D(int idim, int jdim)
      : ni_(idim + 1), nj_(jdim + 1), data_(static_cast<std::size_t>(ni_) * nj_, Real{0}) {}

  Real& operator()(int i, int j) {
    assert(i >= 0 && i < ni_ && j >= 0 && j < nj_);
    return data_[static_cast<std::size_t>(j) * ni_ + i];
  }
  Real operator()(int i, int j) const {
    assert(i >= 0 && i < ni_ && j >= 0 && j < nj_);
    return data_[static_cast<std::size_t>(j) * ni_ + i];
  }

  int idim() const { return ni_ - 1; }  // largest first subscript
  int jdim() const { return nj_ - 1; }  // largest second subscript
  int stride() const { return ni_; }    // distance in memory from (I,J) to (I,J+1)
  bool empty() const { return data_.empty(); }
  Real* data() { return data_.data(); }
  const Real* data() const { return data_.data(); }
  bool operator==(const Field2D&) const = default;

 private:
  int ni_ = 0;
  int nj_ = 0;
  std::vector<Real> data_;
};

class Field1D {
 public:
  Field1D() = default;
  explicit Field1D(int ndim) : data_(static_cast<std::size_t>(ndim) + 1, Real{0}) {}

  Real& operator()(int k) {
    assert(k >= 0 && static_cast<std::size_t>(k) < data_.size());
    return data_[static_cast<std::size_t>(k)];
  }
  Real operator()(int k) const {
    assert(k >= 0 && static_cast<std::size_t>(k) < data_.size());
    return data_[static_cast<std::size_t>(k)];
  }
  int ndim() const { return static_cast<int>(data_.size()) - 1; }
  Real* data() { return data_.data(); }

 private:
  std::vector<Real> data_;
};

}  // namespace flowsim
