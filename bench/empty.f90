! An empty program: what the start-up benchmark starts, built with and
! without libqel.
program empty
end program
