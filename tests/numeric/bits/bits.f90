! Every bit routine called as an external procedure, with the result kinds
! that the library gives them; transfer() checks all the bits of a LOGICAL.
program bits
  use checks
  implicit none
  logical, external :: bit, btest, bjtest
  logical(2), external :: bitest
  logical(8), external :: bktest
  integer, external :: ibclr, jibclr, ibset, iand, jiand, ior, ieor, not
  integer, external :: ibits, ishft, ishftc
  external :: bic, bis, setbit, mvbits
  integer :: word, to
  integer(2) :: short_word
  integer(8) :: long_word

  word = int(z'0000F00F')
  call check(transfer(bit(12, word), 0), 1, 'bit 12')
  call check(transfer(bit(32, word), 0), 0, 'bit 32')
  call check(transfer(btest(word, 3), 0), 1, 'btest 3')
  call check(transfer(btest(word, -1), 0), 0, 'btest -1')
  call check(transfer(bjtest(word, 4), 0), 0, 'bjtest 4')
  call check(ibclr(word, 0), int(z'0000F00E'), 'ibclr 0')
  call check(jibclr(word, 32), word, 'jibclr 32')
  call check(ibset(0, 32), 1, 'ibset 32')
  call check(ibset(0, -1), -huge(0) - 1, 'ibset -1')

  short_word = -huge(0_2) - 1_2
  call check(int(transfer(bitest(short_word, 15_2), 0_2)), 1, 'bitest 15')
  call check(int(transfer(bitest(short_word, 16_2), 0_2)), 0, 'bitest 16')
  long_word = ibset(0, 5) - huge(0_8) - 1_8
  call check(transfer(bktest(long_word, 63_8), 0_8), 1_8, 'bktest 63')
  call check(transfer(bktest(long_word, 5_8), 0_8), 1_8, 'bktest 5')
  call check(transfer(bktest(long_word, 4294967301_8), 0_8), 0_8, 'bktest 2**32 + 5')

  call check(iand(12, 10), 8, 'iand')
  call check(jiand(12, 10), 8, 'jiand')
  call check(ior(12, 10), 14, 'ior')
  call check(ieor(12, 10), 6, 'ieor')
  call check(not(0), -1, 'not')

  word = 0
  call bis(4, word)
  call check(word, 16, 'bis')
  call bic(4, word)
  call check(word, 0, 'bic')
  call bis(32, word)
  call check(word, 0, 'bis 32')
  call setbit(2, word, 5)
  call check(word, 4, 'setbit state 5')
  call setbit(2, word, 0)
  call check(word, 0, 'setbit state 0')

  call check(ishft(int(z'40000001'), 1), int(z'80000002'), 'ishft 1')
  call check(ishft(-1, -31), 1, 'ishft -31')
  call check(ishft(-1, 32), 0, 'ishft 32')
  call check(ishftc(int(z'12345678'), 4, 32), int(z'23456781'), 'ishftc size 32')
  call check(ishftc(int(z'12345678'), 4, 8), int(z'12345687'), 'ishftc size 8')
  call check(ishftc(int(z'12345678'), -8, 8), int(z'12345678'), 'ishftc shift -8')
  call check(ibits(int(z'F0F0F0F0'), 4, 8), 15, 'ibits')
  call check(ibits(-1, 28, 8), 255, 'ibits past bit 31')
  call check(ibits(int(z'12345678'), 36, 4), 7, 'ibits pos 36')

  to = -1
  call mvbits(int(z'12345678'), 4, -1, to, 0)
  call check(to, int(z'F1234567'), 'mvbits len -1')
  to = 0
  call mvbits(int(z'12345678'), 0, 32, to, 0)
  call check(to, int(z'12345678'), 'mvbits whole word')
end program bits
