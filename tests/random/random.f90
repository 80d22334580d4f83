! A program's use of irand, rand, drand and ran, with the flag given and
! omitted, the three generator routines drawing from one sequence.
program random_routines
  use checks
  implicit none
  interface
    integer function irand(flag)
      integer, optional, intent(in) :: flag
    end function
    real function rand(flag)
      integer, optional, intent(in) :: flag
    end function
    double precision function drand(flag)
      integer, optional, intent(in) :: flag
    end function
    real function ran(seed)
      integer, intent(inout) :: seed
    end function
  end interface
  integer, parameter :: range = 2147483647
  integer :: first, second, third, seed
  real :: value

  ! Unseeded, the sequence starts from the generator's default state.
  call check(irand(), 2078917053, 'first unseeded irand')
  call check(irand(0), 143302914, 'second unseeded irand')
  call check(rand() == real(1027100827d0 / range), 'rand continues the sequence')
  call check(drand(0) == 1953210302d0 / range, 'drand continues the sequence')

  ! A flag restarts from that seed, in the 256-byte state.
  call check(irand(1), 1046848476, 'irand(1)')
  call check(drand(1) == 1046848476d0 / range, 'drand(1)')
  first = irand(5)
  second = irand()
  third = irand(0)
  call check(first /= 1046848476 .and. second /= first, 'seed 5 gives its own sequence')
  call check(irand(5), first, 'irand(5) restarts')
  call check(drand(0) == dble(second) / range, 'drand follows irand')
  call check(rand() == real(dble(third) / range), 'rand follows drand')
  call check(rand(5) == real(dble(first) / range), 'rand(5) restarts')

  ! ran keeps its state in the seed alone.
  seed = 0
  call check(ran(seed) == 0.0, 'ran from seed 0')
  call check(seed, 1, 'seed after 0')
  value = ran(seed)
  call check(seed, 69070, 'seed after 1')
  call check(value == 269 * 2.0**(-24), 'ran from seed 1')
  value = ran(seed)
  call check(seed, 475628535, 'seed after 69070')
  call check(irand(0), second, 'ran leaves the sequence alone')
  seed = -1
  value = ran(seed)
  call check(seed, -69068, 'seed after -1')
  call check(value >= 0.5, 'a negative new seed gives 0.5 or more')
end program
