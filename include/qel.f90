! libqel for Fortran callers: an explicit interface for every routine, so
! that USE qel makes each name a call of the library (never the compiler's
! intrinsic of the same name), and the compiler checks kinds, intents and
! whether a name is a function or a subroutine.
!
! qel is the union of the family modules, which a program may take alone
! (USE qel_time brings only the time routines): qel_files, qel_process,
! qel_units, qel_time, qel_numeric, qel_characters, qel_random, qel_memory
! and qel_omp. None of them gives a name of a standard intrinsic: the
! library's IAND, IOR, IEOR, NOT, ISHFT, ISHFTC, IBITS, IBSET, IBCLR, BTEST,
! MVBITS, ERF and ERFC are in qel_intrinsics, for programs that want them.
!
! Every kind is written out, so -fdefault-integer-8 changes nothing here: a
! default INTEGER or LOGICAL of such a program no longer matches, and the
! compiler says so; results assigned to wider variables are converted.
! Addresses are c_intptr_t (INTEGER*8 on a 64-bit host, INTEGER on a 32-bit
! one). An argument that a routine leaves alone on some paths is
! INTENT(INOUT), never INTENT(OUT), so its earlier value survives them.
!
! Interfaces carry no BIND(C): a CHARACTER argument comes with the
! compiler's own hidden length, which BIND(C) would not pass, and a name
! NAME is called as name_ all the same. The exceptions are __getenv_, a
! name that Fortran cannot spell, and qel_intrinsics' specifics, whose
! Fortran names differ from the library's.
!
! Where a routine can be called both ways, the module takes the form that
! existing code writes: CALL flush(u), CALL system(cmd), CALL fdate(s) and
! CALL sleep(n). Signal and alarm procedures are of any form (subroutine or
! function, any INTENT): the host's convention, not the module, decides how
! they are called.
module qel
  use qel_files
  use qel_process
  use qel_units
  use qel_time
  use qel_numeric
  use qel_characters
  use qel_random
  use qel_memory
  use qel_omp
  implicit none
end module qel
